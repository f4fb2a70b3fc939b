import QtQuick
import Qt5Compat.GraphicalEffects
import Tavelin.Kit
import Tavelin.Browse

// One episode of the compact grid: its artwork filling what the label
// leaves, "n. title" and, with a progress, a bar. A selected tile (the one
// playing) has an accent border and an equalizer over a dark fill.
ActivatableSurface {
    id: root
    property string label
    property string artworkUrl
    // Below 0 without progress.
    property real progress: -1
    property bool selected: false
    Accessible.name: label

    contentItem: Column {
        spacing: 6
        Item {
            id: art
            width: parent.width
            height: Math.max(0, root.height - caption.height - (bar.visible ? bar.height + 6 : 0) - 6)
            ArtworkImage {
                anchors.fill: parent
                imageUrl: root.artworkUrl
                fallbackIcon: "play_circle_outline"
                radius: 8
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
                objectName: "nowPlayingOverlay"
                visible: root.selected
                anchors.fill: parent
                radius: 8
                color: Qt.rgba(0, 0, 0, 0.45)
                border.width: 2
                border.color: AppTheme.colors.accent
                AppIcon {
                    anchors.centerIn: parent
                    name: "equalizer"
                    size: 32
                    color: "white"
                }
            }
            FocusRing { target: root; targetRadius: 8 }
        }
        Text {
            id: caption
            objectName: "episodeTileLabel"
            width: parent.width
            textFormat: Text.PlainText
            text: root.label
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(14, 500)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        DetailProgressStrip {
            id: bar
            objectName: "episodeTileProgress"
            visible: root.progress >= 0
            width: parent.width
            height: 4
            value: Math.max(0, root.progress)
        }
    }
}
