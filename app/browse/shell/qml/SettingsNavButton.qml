import QtQuick
import QtQuick.Controls
import Tavelin.Kit

// The settings button of the top bar, with a dot while support has unread
// replies.
ActivatableSurface {
    id: root
    property bool selected: false
    property bool badgeVisible: false

    padding: 10
    Accessible.name: Tr.t("nav_settings")
    ToolTip.visible: hovered
    ToolTip.text: Tr.t("nav_settings")

    background: Rectangle {
        radius: width / 2
        color: root.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
        Behavior on color { ColorAnimation { duration: 140 } }
        FocusRing { target: root; targetRadius: width / 2 }
    }
    contentItem: Item {
        implicitWidth: 22
        implicitHeight: 22
        AppIcon {
            anchors.centerIn: parent
            name: "settings"
            size: 22
            color: root.selected ? AppTheme.colors.accent : AppTheme.colors.textSecondary
        }
        Rectangle {
            objectName: "settingsBadge"
            visible: root.badgeVisible
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.rightMargin: -1
            anchors.topMargin: -1
            width: 8
            height: 8
            radius: 4
            color: AppTheme.scheme.error
        }
    }
}
