import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The route "tv-language": one D-pad row per interface language under the
// title, at most 640 px wide. The current language's row is marked and has
// the focus when the page opens; selecting a row switches the language and
// the page stays, redrawn with the new current row.
PageBase {
    id: page
    objectName: "tvLanguagePage"

    LanguageOptionsModel {
        id: languages
    }
    Column {
        id: column
        width: Math.min(640, page.width)
        anchors.horizontalCenter: parent.horizontalCenter
        topPadding: 24
        Text {
            objectName: "tvLanguageTitle"
            x: 8
            height: 56
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: Tr.t("language_picker_title")
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(26, 800)
        }
        Repeater {
            id: rows
            model: languages
            DpadSettingsRow {
                required property int index
                required property string localeCode
                required property string nativeName
                required property string labelKey
                required property bool current
                readonly property string translated: Tr.t(labelKey)
                objectName: focusId
                width: column.width
                focusId: "tv_lang_" + localeCode.split("_")[0]
                label: translated !== nativeName ? nativeName + "  ·  " + translated : nativeName
                icon: current ? "check" : "language"
                marked: current
                Keys.onUpPressed: if (index > 0) rows.itemAt(index - 1).forceActiveFocus()
                Keys.onDownPressed: if (index < rows.count - 1) rows.itemAt(index + 1).forceActiveFocus()
                onSelected: Translator.setLocale(localeCode)
                Component.onCompleted: if (current) forceActiveFocus()
            }
        }
    }
}
