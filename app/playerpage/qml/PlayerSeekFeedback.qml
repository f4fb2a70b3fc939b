import QtQuick
import Tavelin.Kit

// The pill after a relative seek: how far, on the side it went. It fades in
// over the first fifth of 900 ms, holds, and fades out over the last 30 %.
Item {
    id: root
    property var screen
    readonly property int count: screen ? screen.seekFeedbackCount : 0
    readonly property int offset: screen ? screen.lastSeekOffsetSeconds : 0
    readonly property bool forward: offset >= 0
    property real t: 1

    function opacityAt(t) {
        const value = t < 0.2 ? t / 0.2 : (t < 0.7 ? 1 : (1 - t) / 0.3)
        return Math.max(0, Math.min(1, value))
    }
    onCountChanged: {
        if (count === 0) return
        fade.restart()
    }

    NumberAnimation {
        id: fade
        target: root
        property: "t"
        from: 0
        to: 1
        duration: 900
    }

    Rectangle {
        id: pill
        objectName: "seekPill"
        visible: root.count > 0 && opacity > 0
        opacity: root.opacityAt(root.t)
        anchors.verticalCenter: parent.verticalCenter
        x: root.forward ? parent.width - width - 56 : 56
        width: row.implicitWidth + 36
        height: 64
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.62)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.forward ? "fast_forward" : "fast_rewind"
                size: 40
                color: "white"
            }
            Text {
                objectName: "seekPillText"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: Math.abs(root.offset) + (root.forward ? "s+" : "s-")
                color: "white"
                font: AppTheme.textFont(22, 700)
            }
        }
    }
}
