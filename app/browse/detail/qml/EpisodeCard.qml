import QtQuick
import Qt5Compat.GraphicalEffects
import Tavelin.Kit
import Tavelin.Browse

// One episode of the grid: its still (the series cover without one), the
// watched progress along its bottom and "n. title" below. Lit with an
// accent border and a play sign while pointed at or focused.
ActivatableSurface {
    id: root
    property string label
    property string artworkUrl
    // Below 0 without progress.
    property real progress: -1
    Accessible.name: label

    contentItem: Item {
        Item {
            id: art
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: width * 9 / 16
            ArtworkImage {
                anchors.fill: parent
                imageUrl: root.artworkUrl
                fallbackIcon: "play_circle_outline"
                radius: 8
                // The still keeps the card's rounded corners.
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: art.width
                        height: art.height
                        radius: 8
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: Qt.rgba(0, 0, 0, 0.35)
                opacity: root.highlighted ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 140 } }
                AppIcon {
                    anchors.centerIn: parent
                    name: "play_arrow"
                    size: 44
                    color: "white"
                }
            }
            DetailProgressStrip {
                objectName: "episodeProgress"
                visible: root.progress >= 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 4
                value: Math.max(0, root.progress)
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 2
                border.color: AppTheme.colors.accent
                opacity: root.highlighted ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 140 } }
            }
        }
        Text {
            objectName: "episodeLabel"
            anchors.top: art.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            textFormat: Text.PlainText
            text: root.label
            color: root.highlighted ? AppTheme.colors.textPrimary : AppTheme.colors.textSecondary
            font: AppTheme.textFont(14, 500)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
