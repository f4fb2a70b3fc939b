import QtQuick
import Qt5Compat.GraphicalEffects
import Tavelin.Kit
import Tavelin.Browse

// A poster of the desktop grids: zooms and shows its title while the pointer
// is over it or it holds the keyboard focus. The shadow exists only on the
// highlighted card, so a grid of hundreds costs no extra pass per tile.
ActivatableSurface {
    id: root
    property string title
    property string imageUrl
    property string placeholderIcon: "movie"
    // The watched fraction; below 0 for none.
    property real progress: -1
    readonly property bool showTitle: highlighted

    Accessible.name: title
    scale: highlighted ? 1.06 : 1.0
    z: highlighted ? 1 : 0
    Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }

    background: Item {
        Loader {
            anchors.fill: parent
            active: root.highlighted
            sourceComponent: RectangularGlow {
                anchors.fill: parent
                anchors.topMargin: 8
                anchors.bottomMargin: -8
                glowRadius: 9
                spread: 0.1
                cornerRadius: 6 + glowRadius
                color: Qt.rgba(AppTheme.colors.shadow.r, AppTheme.colors.shadow.g, AppTheme.colors.shadow.b, 0.55)
            }
        }
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: Rectangle {
        objectName: "posterBody"
        radius: 6
        color: AppTheme.colors.surface
        clip: true

        ArtworkImage {
            anchors.fill: parent
            imageUrl: root.imageUrl
            fallbackIcon: root.placeholderIcon
            radius: 6
        }
        Item {
            objectName: "posterTitleOverlay"
            anchors.fill: parent
            opacity: root.showTitle ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 140 } }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "transparent" }
                    GradientStop {
                        position: 1.0
                        color: Qt.rgba(AppTheme.colors.shadow.r, AppTheme.colors.shadow.g, AppTheme.colors.shadow.b, 0.92)
                    }
                }
            }
            Text {
                objectName: "posterTitle"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                textFormat: Text.PlainText
                text: root.title
                color: AppTheme.colors.textPrimary
                font: AppTheme.textFont(13, 600)
                lineHeight: 1.25
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Loader {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 4
            active: root.progress >= 0
            sourceComponent: ProgressStrip { value: root.progress; height: 4 }
        }
    }
}
