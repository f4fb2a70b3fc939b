import QtQuick
import QtQuick.Controls
import Tavelin.Kit
import Tavelin.Helpdesk

// The route "support-thread": one ticket's conversation, oldest first, with
// the composer below and the close or reopen action in the title bar.
PageBase {
    id: page
    objectName: "supportThreadPage"
    readonly property var screen: controller
    readonly property string status: screen ? screen.status : "loading"

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    SupportHeaderBar {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: page.screen ? page.screen.title : ""
        onBack: if (page.screen) page.screen.goBack()
        trailing: [
            Spinner {
                objectName: "toggleSpinner"
                visible: page.status === "loaded" && page.screen.toggling
                running: visible
                size: 18
                color: AppTheme.scheme.primary
            },
            ActivatableSurface {
                id: toggle
                objectName: "toggleButton"
                visible: page.status === "loaded" && !page.screen.toggling
                leftPadding: 12
                rightPadding: 12
                implicitHeight: 40
                Accessible.name: toggleText.text
                onActivated: page.screen.toggleOpen()
                background: Rectangle {
                    radius: 20
                    color: toggle.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
                    FocusRing { target: toggle; targetRadius: 20 }
                }
                contentItem: Text {
                    id: toggleText
                    objectName: "toggleText"
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                    text: page.screen && page.screen.ticketOpen ? Tr.t("support_close_ticket") : Tr.t("support_reopen_ticket")
                    color: AppTheme.scheme.primary
                    font: AppTheme.textFont(14, 600)
                }
            }
        ]
    }

    Item {
        id: content
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Spinner {
            objectName: "loadingIndicator"
            anchors.centerIn: parent
            visible: page.status === "loading"
            running: visible
            size: 36
            color: AppTheme.scheme.primary
        }
        Text {
            objectName: "failureText"
            anchors.centerIn: parent
            width: parent.width - 64
            visible: page.status === "failure"
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: page.screen ? page.screen.errorMessage : ""
            color: AppTheme.scheme.onSurfaceVariant
            font: AppTheme.font("bodyLarge")
            wrapMode: Text.Wrap
        }

        Rectangle {
            id: band
            objectName: "threadHeader"
            visible: page.status === "loaded"
            width: parent.width
            height: bandRow.implicitHeight + 20
            color: Qt.rgba(AppTheme.scheme.surfaceContainer.r, AppTheme.scheme.surfaceContainer.g, AppTheme.scheme.surfaceContainer.b, 0.4)
            Row {
                id: bandRow
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                SupportTicketTypeBadge {
                    typeName: page.screen ? page.screen.typeName : ""
                    labelKey: page.screen ? page.screen.typeLabelKey : ""
                }
                Text {
                    objectName: "threadStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: page.screen && page.screen.ticketOpen ? Tr.t("support_status_open") : Tr.t("support_status_closed")
                    color: AppTheme.scheme.onSurfaceVariant
                    font: AppTheme.textFont(13, 500)
                }
            }
        }
        ListView {
            id: messages
            objectName: "messageList"
            visible: page.status === "loaded"
            anchors.top: band.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: composer.top
            anchors.margins: 16
            clip: true
            model: page.screen ? page.screen.messages : null
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: DesktopScrollBar {}
            delegate: SupportMessageBubble {
                required property int index
                objectName: "bubble-" + index
                width: messages.width
                maxWidth: page.width * 0.78
            }
            NumberAnimation {
                id: scrollAnimation
                target: messages
                property: "contentY"
                duration: 250
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
                // The list knows its full height only once the bubbles on the
                // way have been laid out: land on the real end.
                onStopped: if (!messages.atYEnd) messages.positionViewAtEnd()
            }
            function scrollToEnd() {
                const end = Math.max(originY, originY + contentHeight - height)
                scrollAnimation.from = contentY
                scrollAnimation.to = end
                scrollAnimation.restart()
            }
        }
        SupportComposer {
            id: composer
            objectName: "composer"
            visible: page.status === "loaded"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: visible ? implicitHeight : 0
            ticketOpen: page.screen ? page.screen.ticketOpen : false
            awaitingReply: page.screen ? page.screen.awaitingReply : false
            canCompose: page.screen ? page.screen.canCompose : false
            sending: page.screen ? page.screen.sending : false
            onSend: (text) => page.screen.sendReply(text)
        }
    }

    // After the next frame, once the list has laid out the new bubble.
    Timer {
        id: scrollLater
        interval: 0
        onTriggered: messages.scrollToEnd()
    }
    SnackHost {
        id: snacks
        objectName: "supportSnacks"
    }
    Connections {
        target: page.screen
        function onSnackRequested(text) { snacks.showSnackMessage(text) }
        function onReplySent() { composer.field.clear() }
        function onScrollToEndRequested() { scrollLater.restart() }
    }
}
