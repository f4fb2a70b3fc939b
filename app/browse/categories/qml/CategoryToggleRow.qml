import QtQuick
import Tavelin.Kit

// A category's name and its switch, on while the category is shown. The
// whole row switches: a click, Enter or Space.
ActivatableSurface {
    id: root
    property string title
    property bool checked: true
    signal switched(bool value)

    implicitHeight: 56
    Accessible.role: Accessible.CheckBox
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: checked
    onActivated: root.switched(!root.checked)

    background: Rectangle {
        radius: 6
        color: root.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
    }
    contentItem: Item {
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: track.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            color: AppTheme.colors.textPrimary
            font: AppTheme.font("bodyLarge")
            elide: Text.ElideRight
        }
        Rectangle {
            id: track
            objectName: "categorySwitch"
            readonly property bool on: root.checked
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 24
            radius: 12
            color: root.checked ? AppTheme.colors.accent : AppTheme.colors.surfaceRaised
            border.width: root.checked ? 0 : 1
            border.color: AppTheme.colors.border
            Behavior on color { ColorAnimation { duration: 140 } }
            Rectangle {
                width: 18
                height: 18
                radius: 9
                anchors.verticalCenter: parent.verticalCenter
                x: root.checked ? parent.width - width - 3 : 3
                color: root.checked ? AppTheme.colors.onAccent : AppTheme.colors.textSecondary
                Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
            }
        }
    }
}
