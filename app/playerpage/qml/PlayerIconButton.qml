import QtQuick
import QtQuick.Controls
import Tavelin.Kit

// A round icon button over the video. It never takes the keyboard focus, so
// Space and the arrows stay with the player; disabled it is drawn faint.
ActivatableSurface {
    id: root
    property string icon
    property string label
    property real iconSize: 26
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.3
    implicitWidth: iconSize + 20
    implicitHeight: iconSize + 20
    Accessible.name: label
    ToolTip.visible: hovered && label.length > 0
    ToolTip.text: label

    background: Rectangle {
        radius: width / 2
        color: root.hovered && root.enabled ? Qt.rgba(1, 1, 1, 0.16) : "transparent"
    }
    contentItem: AppIcon {
        name: root.icon
        size: root.iconSize
        color: "white"
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.45)
    }
}
