import QtQuick
import QtQuick.Controls
import Tavelin.Kit

// Position and length of a movie or episode; dragging previews, letting go seeks.
Column {
    id: root
    property var screen
    readonly property int duration: screen ? screen.durationSeconds : 0
    spacing: 2

    Slider {
        id: bar
        objectName: "seekBar"
        width: parent.width
        focusPolicy: Qt.NoFocus
        enabled: root.duration > 0
        from: 0
        to: root.duration > 0 ? root.duration : 1
        value: root.screen ? root.screen.shownSeconds : 0
        onMoved: root.screen.previewSeek(value)
        onPressedChanged: if (!pressed) root.screen.commitSeekDrag()
        background: Rectangle {
            x: bar.leftPadding
            y: bar.topPadding + bar.availableHeight / 2 - height / 2
            width: bar.availableWidth
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.24)
            Rectangle {
                width: bar.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: AppTheme.colors.accent
            }
        }
        handle: Rectangle {
            x: bar.leftPadding + bar.visualPosition * (bar.availableWidth - width)
            y: bar.topPadding + bar.availableHeight / 2 - height / 2
            width: 14
            height: 14
            radius: 7
            color: "white"
        }
    }
    Item {
        width: parent.width
        height: shown.implicitHeight
        Text {
            id: shown
            objectName: "positionText"
            anchors.left: parent.left
            anchors.leftMargin: 8
            textFormat: Text.PlainText
            text: root.screen ? root.screen.shownTimeText : ""
            color: "white"
            font: AppTheme.textFont(12)
        }
        Text {
            objectName: "durationText"
            anchors.right: parent.right
            anchors.rightMargin: 8
            textFormat: Text.PlainText
            text: root.screen ? root.screen.durationText : ""
            color: "white"
            font: AppTheme.textFont(12)
        }
    }
}
