import QtQuick
import Qt5Compat.GraphicalEffects
import Tavelin.Player
import Tavelin.PlayerPage

// The minimised player screen floating over the pages of its host
// (MiniPlayerHost), entering from where the screen was.
Item {
    id: layer
    // The layer the screen floats in: its size, its pages and its view.
    required property MiniPlayerHost host
    property real progress: host.view.entryStart
    NumberAnimation on progress {
        // Eased by the view; linear here.
        to: 1
        duration: 280
    }
    Rectangle {
        id: surface
        objectName: "miniPlayerSurface"
        readonly property rect shownRect: host.view.fillsWindow ? Qt.rect(0, 0, host.width, host.height)
            : host.view.dragging ? host.view.dragRect
            : (host.view.restingRect, host.view.entryRectAt(layer.progress))
        x: shownRect.x
        y: shownRect.y
        width: shownRect.width
        height: shownRect.height
        color: "black"
        radius: host.view.fillsWindow ? 0 : 12
        antialiasing: true
        Behavior on radius { NumberAnimation { duration: 200 } }

        // The elevation: a soft edge under the rectangle.
        Rectangle {
            z: -1
            visible: !host.view.fillsWindow
            anchors.fill: parent
            anchors.margins: -2
            anchors.topMargin: 2
            anchors.bottomMargin: -6
            radius: parent.radius + 2
            color: Qt.rgba(0, 0, 0, 0.35)
        }
        MiniPlayerScope {
            id: scope
            windowSize: Qt.size(host.width, host.height)
            videoRect: surface.shownRect
            fills: host.view.fillsWindow
            messenger: host.messenger
        }
        // The embedded screen, its corners cut round and smooth: a
        // plain clip would cut them square.
        Item {
            id: embedded
            objectName: "miniPlayerEmbedded"
            readonly property MiniPlayerScope scope: scope
            anchors.fill: parent
            layer.enabled: surface.radius > 0
            layer.smooth: true
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: embedded.width
                    height: embedded.height
                    radius: surface.radius
                    antialiasing: true
                }
            }
            MpvVideoItem {
                objectName: "miniPlayerVideo"
                anchors.fill: parent
                engine: host.view.screen ? host.view.screen.engine : null
                fit: host.view.screen ? host.view.screen.videoFit : "contain"
            }
            MiniPlayerControls {
                objectName: "miniPlayerControls"
                anchors.fill: parent
                visible: !host.view.chromeHidden
                view: host.view
                surface: surface
            }
            Connections {
                target: host.view.screen
                function onResumeNoticeRequested(text, actionLabel, durationMs) {
                    const messenger = embedded.scope.messenger
                    if (!messenger)
                        return
                    const screen = host.view.screen
                    messenger.showSnackBarReplacing(messenger.buildSnackContent(text, durationMs, null, actionLabel, () => screen.startOver(), false))
                }
            }
        }
    }
}
