import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The section list beside the settings: one entry per section shown; the
// support entry carries a dot while support has unread replies.
Column {
    id: root
    property var settings: null
    spacing: 4

    Repeater {
        model: root.settings ? root.settings.sections : []
        SettingsNavItem {
            required property string modelData
            objectName: "settingsNavItem-" + modelData
            width: root.width
            label: root.settings ? Tr.t(root.settings.sectionLabelKey(modelData)) : ""
            selected: root.settings !== null && root.settings.section === modelData
            unreadDot: modelData === "support" && SupportUnreadMark.shown
            onActivated: root.settings.selectSection(modelData)
        }
    }
}
