import QtQuick
import Tavelin.Kit
import Tavelin.PlayerPage

// An error in place of the video: back, the message, retry and, on a
// channel list, the next channel.
Rectangle {
    id: root
    property var screen
    color: "black"

    PlayerIconButton {
        objectName: "errorBackButton"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 24
        icon: "arrow_back"
        iconSize: 28
        label: Tr.t("button_back")
        onActivated: root.screen.exit()
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 640)
        spacing: 20

        Text {
            objectName: "errorText"
            width: parent.width
            textFormat: Text.PlainText
            text: root.screen ? root.screen.errorMessage : ""
            color: "white"
            font: AppTheme.textFont(16)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        Flow {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, retryButton.implicitWidth + (nextButton.visible ? nextButton.implicitWidth + spacing : 0))
            spacing: 12
            AppButton {
                id: retryButton
                objectName: "retryButton"
                focusPolicy: Qt.NoFocus
                primary: true
                icon: "refresh"
                label: Tr.t("button_retry")
                onActivated: root.screen.retry()
            }
            AppButton {
                id: nextButton
                objectName: "nextChannelButton"
                focusPolicy: Qt.NoFocus
                visible: root.screen && root.screen.contentType === "live" && root.screen.hasNext
                icon: "skip_next"
                label: Tr.t("player_next_channel")
                onActivated: root.screen.next()
            }
        }
    }
}
