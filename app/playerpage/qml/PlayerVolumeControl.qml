import QtQuick
import QtQuick.Controls
import Tavelin.Kit
import Tavelin.PlayerPage

// The speaker button (mute and back) with its slider, which opens while the
// pointer is over the control.
Item {
    id: root
    property var screen
    readonly property int volume: screen ? Math.max(0, Math.min(100, screen.volume)) : 100
    readonly property bool hovering: hover.hovered
    implicitWidth: button.width + slider.width + 4
    implicitHeight: button.height

    HoverHandler { id: hover }

    PlayerIconButton {
        id: button
        objectName: "volumeButton"
        icon: root.volume <= 0 ? "volume_off" : (root.volume < 50 ? "volume_down" : "volume_up")
        iconSize: 24
        label: Tr.t("player_volume")
        onActivated: root.screen.toggleMute()
    }
    Slider {
        id: slider
        objectName: "volumeSlider"
        anchors.left: button.right
        anchors.leftMargin: 4
        anchors.verticalCenter: button.verticalCenter
        width: root.hovering ? 96 : 0
        height: 24
        padding: 6
        visible: width > 0
        clip: true
        focusPolicy: Qt.NoFocus
        from: 0
        to: 100
        value: root.volume
        onMoved: root.screen.setVolume(value)
        Behavior on width { NumberAnimation { duration: 160; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 3
            radius: 1.5
            color: Qt.rgba(1, 1, 1, 0.24)
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 1.5
                color: "white"
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 12
            height: 12
            radius: 6
            color: "white"
        }
    }
}
