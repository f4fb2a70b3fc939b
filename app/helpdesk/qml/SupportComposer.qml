import QtQuick
import Tavelin.Kit
import Tavelin.Helpdesk

// Below the conversation: a hint band on a closed ticket or while the team
// answers next, else the reply field and its send button.
Item {
    id: composer
    property bool ticketOpen: true
    property bool awaitingReply: false
    property bool canCompose: true
    property bool sending: false
    readonly property alias field: replyField
    readonly property bool inputShown: ticketOpen && !awaitingReply
    signal send(string text)
    implicitHeight: inputShown ? inputRow.height + 24 : band.height

    Rectangle {
        id: band
        objectName: "composerBand"
        visible: !composer.inputShown
        width: parent.width
        height: hint.implicitHeight + 32
        color: Qt.rgba(AppTheme.scheme.surfaceContainer.r, AppTheme.scheme.surfaceContainer.g, AppTheme.scheme.surfaceContainer.b, 0.4)
        Text {
            id: hint
            objectName: "composerHint"
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: composer.ticketOpen ? Tr.t("support_awaiting_reply_hint") : Tr.t("support_closed_reply_hint")
            color: AppTheme.scheme.onSurfaceVariant
            font: AppTheme.textFont(14)
            wrapMode: Text.Wrap
        }
    }
    Item {
        id: inputRow
        visible: composer.inputShown
        x: 16
        y: 12
        width: parent.width - 32
        height: replyField.height
        SupportTextField {
            id: replyField
            objectName: "replyField"
            anchors.left: parent.left
            anchors.right: sendButton.left
            anchors.rightMargin: 8
            enabled: composer.canCompose
            hint: Tr.t("support_composer_hint")
            multiline: true
            minLines: 1
            maxLines: 5
            maxLength: 1000
        }
        ActivatableSurface {
            id: sendButton
            objectName: "sendButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            implicitWidth: 48
            implicitHeight: 48
            enabled: composer.canCompose
            Accessible.name: Tr.t("support_composer_hint")
            onActivated: composer.send(replyField.text)
            background: Rectangle {
                radius: width / 2
                color: AppTheme.scheme.primary
                opacity: sendButton.enabled ? (sendButton.highlighted ? 0.9 : 1) : 0.4
                FocusRing { target: sendButton; targetRadius: width / 2 }
            }
            contentItem: Item {
                AppIcon {
                    anchors.centerIn: parent
                    visible: !composer.sending
                    name: "send"
                    size: 22
                    color: AppTheme.scheme.onPrimary
                }
                Spinner {
                    objectName: "sendSpinner"
                    anchors.centerIn: parent
                    visible: composer.sending
                    running: visible
                    size: 18
                    color: AppTheme.scheme.onPrimary
                }
            }
        }
    }
}
