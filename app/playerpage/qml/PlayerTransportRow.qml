import QtQuick
import Tavelin.Kit
import Tavelin.PlayerPage

// Previous, play or pause, next, at the centre of the controls.
Row {
    id: root
    property var screen
    readonly property bool live: screen && screen.isLiveContent
    spacing: 24

    PlayerIconButton {
        objectName: "previousButton"
        anchors.verticalCenter: parent.verticalCenter
        icon: "skip_previous"
        iconSize: 32
        enabled: root.screen && root.screen.hasPreviousItem
        label: root.live ? Tr.t("player_previous_channel") : Tr.t("player_previous")
        onActivated: root.screen.playPreviousItem()
    }
    PlayerIconButton {
        objectName: "playPauseButton"
        anchors.verticalCenter: parent.verticalCenter
        icon: root.screen && root.screen.playing ? "pause" : "play_arrow"
        iconSize: 44
        label: root.screen && root.screen.playing ? Tr.t("player_pause") : Tr.t("player_play")
        onActivated: root.screen.togglePlayPause()
    }
    PlayerIconButton {
        objectName: "nextButton"
        anchors.verticalCenter: parent.verticalCenter
        icon: "skip_next"
        iconSize: 32
        enabled: root.screen && root.screen.hasNext
        label: root.live ? Tr.t("player_next_channel") : Tr.t("player_next")
        onActivated: root.screen.next()
    }
}
