import QtQuick
import Tavelin.Player
import Tavelin.PlayerPage

// The player's whole area: the error in place of everything, or the video
// with its overlays. It holds the keyboard focus and the player's keys.
FocusScope {
    id: root
    property var screen
    // The page's online subtitles and menus.
    property var screenMenus: null
    property var remotePlay: null
    readonly property bool failed: screen && screen.errorMessage.length > 0
    focus: true

    Keys.onPressed: (event) => {
        if (!root.screen) return
        switch (event.key) {
        case Qt.Key_Space: root.screen.togglePlayPause(); break
        case Qt.Key_Left: root.screen.seekBackward(); break
        case Qt.Key_Right: root.screen.seekForward(); break
        case Qt.Key_Up: root.screen.changeVolume(5); break
        case Qt.Key_Down: root.screen.changeVolume(-5); break
        case Qt.Key_M: root.screen.toggleMute(); break
        case Qt.Key_F: root.screen.toggleFullscreen(); break
        case Qt.Key_Escape: root.screen.escape(); break
        default: return
        }
        event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Item {
        id: stack
        anchors.fill: parent
        visible: !root.failed

        MpvVideoItem {
            objectName: "videoView"
            anchors.fill: parent
            engine: root.screen ? root.screen.engine : null
            fit: root.screen ? root.screen.videoFit : "contain"
        }
        PlayerAudioArtwork {
            anchors.fill: parent
            visible: root.screen && root.screen.audioOnly
            screen: root.screen
        }
        PlayerBufferingIndicator {
            objectName: "bufferingIndicator"
            anchors.fill: parent
            screen: root.screen
        }
        // Taps and the pointer: under the controls, so their buttons get clicks first.
        MouseArea {
            id: gestures
            objectName: "gestureArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: root.screen && root.screen.fullscreen && !root.screen.pointerVisible ? Qt.BlankCursor : Qt.ArrowCursor
            onPositionChanged: if (root.screen) root.screen.showPointer()
            onClicked: tapTimer.restart()
            onDoubleClicked: (mouse) => {
                tapTimer.stop()
                root.screen.doubleTapAt(mouse.x, width)
            }
            Timer {
                // A second click within the double-click time makes it a
                // double tap, which seeks instead of toggling the controls.
                id: tapTimer
                interval: Qt.styleHints.mouseDoubleClickInterval
                onTriggered: root.screen.toggleControls()
            }
        }
        Loader {
            objectName: "controlsLoader"
            anchors.fill: parent
            active: root.screen && root.screen.controlsVisible
            sourceComponent: PlayerControls {
                screen: root.screen
                remotePlay: root.remotePlay
            }
        }
        // Over the controls' shading, so a cue keeps its colour while they show.
        SubtitleOverlay {
            player: root.screenMenus ? root.screenMenus.player : null
            subtitles: root.screenMenus ? root.screenMenus.subtitles : null
            scale: root.screenMenus ? root.screenMenus.subtitleScale : 1.0
            background: root.screenMenus ? root.screenMenus.subtitleBackground : false
        }
        PlayerUpNextCard {
            anchors.fill: parent
            screen: root.screen
        }
        PlayerSeekFeedback {
            anchors.fill: parent
            screen: root.screen
        }
    }

    Loader {
        objectName: "errorLoader"
        anchors.fill: parent
        active: root.failed
        sourceComponent: PlayerErrorOverlay { screen: root.screen }
    }
}
