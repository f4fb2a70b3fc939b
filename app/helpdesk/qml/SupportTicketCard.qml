import QtQuick
import Tavelin.Kit

// One ticket of the support list: subject with its marks, type and last
// change, and its menu (or a spinner while its change runs).
ActivatableSurface {
    id: card
    property string ticketId
    property string subject
    property string typeName
    property string typeLabelKey
    property string updatedText
    property bool unread: false
    property bool open: true
    property bool busy: false
    signal toggleChosen()
    signal deleteChosen()

    hasAction: !busy
    implicitHeight: Math.max(72, content.implicitHeight + 24)
    Accessible.name: subject
    background: Rectangle {
        color: card.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
        FocusRing { target: card; targetRadius: 0 }
    }

    Column {
        id: content
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: trailing.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Row {
            width: parent.width
            spacing: 8
            Text {
                id: subjectText
                objectName: "ticketSubject"
                width: Math.min(implicitWidth, parent.width - (dot.visible ? 16 : 0) - (closedIcon.visible ? 24 : 0))
                textFormat: Text.PlainText
                text: card.subject
                color: AppTheme.scheme.onSurface
                font: AppTheme.textFont(16, 600)
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            SupportUnreadDot {
                id: dot
                objectName: "ticketUnreadDot"
                size: 8
                visible: card.unread
                anchors.verticalCenter: subjectText.verticalCenter
            }
            AppIcon {
                id: closedIcon
                objectName: "ticketClosedIcon"
                name: "check_circle"
                size: 16
                visible: !card.open
                color: AppTheme.scheme.onSurfaceVariant
                anchors.verticalCenter: subjectText.verticalCenter
            }
        }
        Row {
            width: parent.width
            spacing: 8
            SupportTicketTypeBadge {
                id: badge
                typeName: card.typeName
                labelKey: card.typeLabelKey
            }
            Text {
                objectName: "ticketUpdated"
                width: parent.width - badge.width - 8
                anchors.verticalCenter: badge.verticalCenter
                textFormat: Text.PlainText
                text: card.updatedText
                color: AppTheme.scheme.onSurfaceVariant
                font: AppTheme.textFont(13)
                elide: Text.ElideRight
            }
        }
    }

    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        Spinner {
            objectName: "ticketBusy"
            anchors.centerIn: parent
            visible: card.busy
            running: visible
            size: 20
            color: AppTheme.scheme.primary
        }
        ActivatableSurface {
            id: menuButton
            objectName: "ticketMenuButton"
            anchors.fill: parent
            visible: !card.busy
            Accessible.name: card.open ? Tr.t("support_close_ticket") : Tr.t("support_reopen_ticket")
            onActivated: menu.open()
            background: Rectangle {
                radius: width / 2
                color: menuButton.highlighted ? AppTheme.scheme.surfaceContainerHighest : "transparent"
                FocusRing { target: menuButton; targetRadius: width / 2 }
            }
            contentItem: AppIcon {
                name: "more_vert"
                size: 22
            }
            PopupMenu {
                id: menu
                objectName: "ticketMenu"
                x: parent.width - width
                entries: [
                    { value: "toggle", label: card.open ? Tr.t("support_close_ticket") : Tr.t("support_reopen_ticket") },
                    { value: "delete", label: Tr.t("button_delete") }
                ]
                onChosen: (value) => value === "toggle" ? card.toggleChosen() : card.deleteChosen()
            }
        }
    }
}
