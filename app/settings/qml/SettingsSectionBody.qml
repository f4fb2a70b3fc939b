import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The view of one section, by its name.
Loader {
    id: root
    property var settings: null
    property string section: "account"

    objectName: "settingsSection-" + section
    sourceComponent: {
        switch (section) {
        case "account": return accountSection
        case "sources": return sourcesSection
        case "categories": return categoriesSection
        case "appearance": return appearanceSection
        case "support": return supportSection
        default: return aboutSection
        }
    }

    Component { id: accountSection; AccountSettingsSection { settings: root.settings } }
    Component { id: sourcesSection; SourcesSettingsSection { settings: root.settings } }
    Component { id: categoriesSection; CategoriesSettingsSection { settings: root.settings } }
    Component { id: appearanceSection; AppearanceSettingsSection { settings: root.settings } }
    Component { id: supportSection; SupportSettingsSection { settings: root.settings } }
    Component { id: aboutSection; AboutSettingsSection { settings: root.settings } }
}
