import QtQuick
import Tavelin.Kit

// The offer of the next episode, bottom right: tap to play it now, or cancel.
Item {
    id: root
    property var screen
    readonly property string stage: screen ? screen.upNextStage : "hidden"
    visible: stage !== "hidden"

    Rectangle {
        id: card
        objectName: "upNextCard"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 104
        width: Math.min(360, parent.width - 24)
        height: content.implicitHeight + 24
        radius: 14
        color: Qt.rgba(0.09, 0.09, 0.11, 0.94)
        border.color: Qt.rgba(1, 1, 1, 0.1)

        TapHandler {
            onTapped: root.screen.playUpNextNow()
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }

        Row {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: parent.right
            anchors.rightMargin: 8
            spacing: 12
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "skip_next"
                size: 28
                color: "white"
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: content.width - 40 - cancelButton.width - 2 * content.spacing
                spacing: 2
                Text {
                    objectName: "upNextTitle"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: root.stage === "countdown" ? Tr.t("player_up_next_countdown", { n: root.screen.upNextSeconds }) : Tr.t("player_up_next")
                    color: "white"
                    font: AppTheme.textFont(15, 700)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    objectName: "upNextEpisode"
                    width: parent.width
                    visible: text.length > 0
                    textFormat: Text.PlainText
                    text: root.screen ? root.screen.nextEpisodeLabel : ""
                    color: Qt.rgba(1, 1, 1, 0.72)
                    font: AppTheme.textFont(12)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            ActivatableSurface {
                id: cancelButton
                objectName: "upNextCancel"
                anchors.verticalCenter: parent.verticalCenter
                focusPolicy: Qt.NoFocus
                implicitWidth: cancelText.implicitWidth + 20
                implicitHeight: 36
                onActivated: root.screen.dismissUpNext()
                background: Rectangle {
                    radius: 6
                    color: cancelButton.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                }
                contentItem: Text {
                    id: cancelText
                    textFormat: Text.PlainText
                    text: Tr.t("button_cancel")
                    color: AppTheme.colors.accent
                    font: AppTheme.textFont(14, 600)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
