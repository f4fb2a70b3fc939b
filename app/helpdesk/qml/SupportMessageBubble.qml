import QtQuick
import Tavelin.Kit

// One message of a conversation: the user's on the right in the primary
// colour, the support team's on the left.
Item {
    id: bubble
    // Filled from the message list's roles.
    required property bool fromUser
    required property string body
    required property string timeText
    property real maxWidth: 400
    implicitHeight: box.height + 12

    Rectangle {
        id: box
        objectName: "bubbleBox"
        anchors.right: bubble.fromUser ? parent.right : undefined
        anchors.left: bubble.fromUser ? undefined : parent.left
        width: Math.min(bubble.maxWidth, Math.max(sender.implicitWidth, bodyText.implicitWidth, time.implicitWidth) + 28)
        height: column.implicitHeight + 20
        radius: 14
        color: bubble.fromUser ? AppTheme.scheme.primary : AppTheme.scheme.surfaceContainer
        readonly property color foreground: bubble.fromUser ? AppTheme.scheme.onPrimary : AppTheme.scheme.onSurface

        Column {
            id: column
            x: 14
            y: 10
            width: box.width - 28
            spacing: 4
            Text {
                id: sender
                objectName: "bubbleSender"
                textFormat: Text.PlainText
                text: bubble.fromUser ? Tr.t("support_sender_you") : Tr.t("support_sender_team")
                color: box.foreground
                opacity: 0.75
                font: AppTheme.textFont(11, 600)
            }
            Text {
                id: bodyText
                objectName: "bubbleBody"
                width: parent.width
                textFormat: Text.PlainText
                text: bubble.body
                color: box.foreground
                font: AppTheme.textFont(15)
                wrapMode: Text.Wrap
            }
            Text {
                id: time
                objectName: "bubbleTime"
                textFormat: Text.PlainText
                text: bubble.timeText
                color: box.foreground
                opacity: 0.6
                font: AppTheme.textFont(10)
            }
        }
    }
}
