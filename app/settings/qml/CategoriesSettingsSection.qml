import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// Which categories the browse tabs show, chosen on their own page.
SettingsSectionCard {
    id: root
    property var settings: null

    titleKey: "desktop_settings_section_categories"

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Tr.t("category_visibility_subtitle")
        color: AppTheme.colors.textSecondary
        font: AppTheme.textFont(14)
        wrapMode: Text.Wrap
    }
    AppButton {
        objectName: "manageCategoriesButton"
        primary: true
        icon: "category"
        label: Tr.t("category_visibility_manage")
        onActivated: if (root.settings && root.settings.home) root.settings.home.openCategoryVisibility()
    }
}
