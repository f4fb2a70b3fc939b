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
            textFormat: Text.PlainText
            text: root.title
            color: AppTheme.colors.textPrimary
            font: AppTheme.font("bodyLarge")
            elide: Text.ElideRight
        }
        SwitchTrack {
            id: track
            objectName: "categorySwitch"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            checked: root.checked
        }
    }
}
