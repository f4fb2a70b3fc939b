import QtQuick
import QtQuick.Window
import Tavelin.Player
import Tavelin.PlayerPage

// A stand-in for the player page: the video, the subtitle overlay and the
// menus' sheets, as the page stacks them.
Window {
    id: root
    width: 1280
    height: 720
    visible: true
    color: "black"
    property var engine: null
    property var player: null
    property var subtitles: null
    property var menus: null
    property real subtitleScale: 1.0
    property bool subtitleBackground: false

    MpvVideoItem {
        objectName: "video"
        anchors.fill: parent
        engine: root.engine
    }
    SubtitleOverlay {
        player: root.player
        subtitles: root.subtitles
        scale: root.subtitleScale
        background: root.subtitleBackground
    }
    PlayerSheetHost {
        menus: root.menus
    }
}
