import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The interface language: one chip per language; a tap switches every text at once.
SettingsSectionCard {
    id: root
    property var settings: null

    titleKey: "desktop_settings_section_appearance"

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Tr.t("desktop_settings_language")
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(14, 500)
        wrapMode: Text.Wrap
    }
    Flow {
        objectName: "languageChips"
        width: parent.width
        spacing: 8
        Repeater {
            model: LanguageOptionsModel {}
            LanguageChip {
                required property string localeCode
                required property string nativeName
                required property bool current
                objectName: "languageChip-" + localeCode
                label: nativeName
                selected: current
                onActivated: if (root.settings) root.settings.changeAppLanguage(localeCode)
            }
        }
    }
}
