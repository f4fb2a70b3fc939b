import QtQuick
import Tavelin.Kit
import Tavelin.PlayerPage

// The controls over the video: scrims, the top bar with the title and the
// action row, the transport row, the seek bar or the live badge, the volume.
Item {
    id: root
    property var screen
    // The screen's RemotePlayScope; none while remote play is off.
    property var remotePlay: null
    readonly property bool live: screen && screen.isLive
    readonly property color scrim: Qt.rgba(AppTheme.colors.background.r, AppTheme.colors.background.g, AppTheme.colors.background.b, 0.87)

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 160
        gradient: Gradient {
            GradientStop { position: 0; color: root.scrim }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 160
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: root.scrim }
        }
    }

    Item {
        id: topBar
        objectName: "topBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        height: backButton.height + (titleBlock.visible ? titleBlock.height : 0)

        PlayerIconButton {
            id: backButton
            objectName: "backButton"
            icon: "arrow_back"
            iconSize: 28
            label: Tr.t("button_back")
            onActivated: root.screen.exit()
        }
        Item {
            anchors.left: backButton.right
            anchors.right: parent.right
            anchors.verticalCenter: backButton.verticalCenter
            height: actions.height
            Row {
                id: actions
                objectName: "actionRow"
                anchors.right: parent.right
                // Scaled down as a whole when the window is too narrow for it.
                scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                transformOrigin: Item.Right
                spacing: 4
                PlayerPlayOnTvButton {
                    objectName: "playOnTvButton"
                    scope: root.remotePlay
                }
                PlayerIconButton {
                    objectName: "subtitlesButton"
                    visible: root.screen && root.screen.subtitleMenuAvailable
                    icon: "subtitles"
                    label: Tr.t("player_subtitles")
                    onActivated: root.screen.openSubtitleMenu()
                }
                PlayerIconButton {
                    objectName: "audioButton"
                    visible: root.screen && root.screen.audioMenuAvailable
                    icon: "audiotrack"
                    label: Tr.t("player_audio")
                    onActivated: root.screen.openAudioMenu()
                }
                PlayerIconButton {
                    objectName: "aspectButton"
                    visible: root.screen && root.screen.aspectMenuAvailable
                    icon: "aspect_ratio"
                    label: Tr.t("player_aspect_ratio")
                    onActivated: root.screen.openAspectMenu()
                }
                PlayerIconButton {
                    objectName: "lastChannelButton"
                    visible: root.screen && root.screen.lastChannelAvailable
                    icon: "history"
                    label: Tr.t("player_last_channel")
                    onActivated: root.screen.playLastChannel()
                }
                PlayerIconButton {
                    objectName: "settingsButton"
                    visible: root.screen && root.screen.settingsMenuAvailable
                    icon: "settings"
                    label: Tr.t("player_settings")
                    onActivated: root.screen.openSettingsMenu()
                }
                PlayerIconButton {
                    objectName: "pictureInPictureButton"
                    visible: root.screen && root.screen.pictureInPictureActive
                    icon: "picture_in_picture_alt"
                    label: Tr.t("player_picture_in_picture")
                    onActivated: root.screen.togglePictureInPicture()
                }
                PlayerIconButton {
                    objectName: "fullscreenButton"
                    icon: root.screen && root.screen.fullscreen ? "fullscreen_exit" : "fullscreen"
                    label: root.screen && root.screen.fullscreen ? Tr.t("player_exit_fullscreen") : Tr.t("player_fullscreen")
                    onActivated: root.screen.toggleFullscreen()
                }
            }
        }
        Column {
            id: titleBlock
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: backButton.bottom
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            visible: title.text.length > 0 || episode.text.length > 0
            Text {
                id: title
                objectName: "playerTitle"
                width: parent.width
                textFormat: Text.PlainText
                text: root.screen ? root.screen.currentTitle : ""
                color: "white"
                font: AppTheme.textFont(18, 600)
                elide: Text.ElideRight
                maximumLineCount: 1
                style: Text.Raised
                styleColor: Qt.rgba(0, 0, 0, 0.5)
            }
            Text {
                id: episode
                objectName: "playerEpisodeLabel"
                width: parent.width
                visible: text.length > 0
                textFormat: Text.PlainText
                text: root.screen ? root.screen.currentEpisodeLabel : ""
                color: Qt.rgba(1, 1, 1, 0.8)
                font: AppTheme.textFont(13, 500)
                elide: Text.ElideRight
                maximumLineCount: 1
                style: Text.Raised
                styleColor: Qt.rgba(0, 0, 0, 0.5)
            }
        }
    }

    PlayerTransportRow {
        objectName: "transportRow"
        anchors.centerIn: parent
        screen: root.screen
    }

    PlayerSeekBar {
        objectName: "seekBarBlock"
        visible: !root.live
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 8
        screen: root.screen
    }

    PlayerLiveBadge {
        objectName: "liveBadge"
        visible: root.live && root.screen.liveBadgeShown
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        screen: root.screen
    }

    PlayerVolumeControl {
        objectName: "volumeControl"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 8
        anchors.bottomMargin: root.live ? 12 : 58
        screen: root.screen
    }
}
