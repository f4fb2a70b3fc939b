import QtQuick
import Qt5Compat.GraphicalEffects
import Tavelin.Kit
import Tavelin.Player

// The cue of the online subtitle, centred at the bottom of the video area.
// The text follows the area: full size from full HD up, smaller below.
Item {
    id: root
    objectName: "subtitleOverlay"
    property var player: null
    property var subtitles: null
    property real scale: 1.0
    property bool background: false
    property bool compact: false

    anchors.fill: parent

    SubtitleOverlayModel {
        id: model
        player: root.player
        subtitles: root.subtitles
    }

    Item {
        id: cue
        objectName: "subtitleCue"
        visible: model.showing
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.compact ? 14 : 64
        width: label.width
        height: label.height

        Rectangle {
            // Around the laid-out lines only.
            anchors.centerIn: parent
            width: label.contentWidth + 24
            height: label.contentHeight + 12
            visible: root.background
            color: Qt.rgba(0, 0, 0, 0.6)
            radius: 4
        }
        // Two shadows keep white text readable on a white picture: a tight
        // opaque one and a wide soft one.
        Item {
            anchors.fill: parent
            layer.enabled: true
            layer.effect: DropShadow {
                radius: 2
                samples: 5
                color: "black"
                horizontalOffset: 0
                verticalOffset: 0
            }
            Text {
                id: label
                objectName: "subtitleText"
                // As wide as its longest line, wrapping inside the side padding.
                width: Math.min(implicitWidth, root.width - 2 * (root.compact ? 12 : 28))
                textFormat: Text.PlainText
                text: model.text
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                lineHeight: 1.3
                font: AppTheme.textFont(Math.max(1, Math.round(model.fontSize(root.scale, root.compact, root.width, root.height))), 600)
                layer.enabled: true
                layer.effect: DropShadow {
                    radius: 12
                    samples: 25
                    color: Qt.rgba(0, 0, 0, 0.8)
                    horizontalOffset: 0
                    verticalOffset: 0
                }
            }
        }
    }
}
