import QtQuick
import QtQuick.Controls
import Tavelin.Kit
import Tavelin.Helpdesk

// The route "support": the user's tickets, newest activity first, with
// their filter and the floating button to the open ticket or a new one.
PageBase {
    id: page
    objectName: "supportTicketsPage"
    readonly property var screen: controller
    readonly property string status: screen ? screen.status : "initial"

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    SupportHeaderBar {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: Tr.t("support_title")
        onBack: if (page.screen) page.screen.goBack()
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
            visible: page.status === "initial" || page.status === "loading"
            running: visible
            size: 36
            color: AppTheme.scheme.primary
        }
        SupportPlaceholder {
            objectName: "failurePlaceholder"
            anchors.fill: parent
            visible: page.status === "failure"
            icon: "error_outline"
            message: page.screen ? page.screen.errorMessage : ""
            actionLabel: Tr.t("button_retry")
            hasAction: true
            onAction: page.screen.reload()
        }

        Row {
            id: filterBar
            objectName: "filterBar"
            visible: page.status === "loaded"
            x: 20
            y: 12
            spacing: 8
            Repeater {
                model: [
                    { name: "active", key: "support_filter_active" },
                    { name: "closed", key: "support_filter_closed" },
                    { name: "all", key: "support_filter_all" }
                ]
                ActivatableSurface {
                    id: chip
                    required property var modelData
                    readonly property bool selected: page.screen && page.screen.filter === modelData.name
                    objectName: "filterChip-" + modelData.name
                    implicitHeight: 34
                    leftPadding: 14
                    rightPadding: 14
                    Accessible.name: chipLabel.text
                    Accessible.checked: selected
                    onActivated: page.screen.chooseFilter(modelData.name)
                    background: Rectangle {
                        radius: 8
                        color: chip.selected ? AppTheme.scheme.secondaryContainer : (chip.highlighted ? AppTheme.colors.surfaceRaised : "transparent")
                        border.width: chip.selected ? 0 : 1
                        border.color: AppTheme.scheme.outlineVariant
                        FocusRing { target: chip; targetRadius: 8 }
                    }
                    contentItem: Text {
                        id: chipLabel
                        verticalAlignment: Text.AlignVCenter
                        textFormat: Text.PlainText
                        text: Tr.t(chip.modelData.key)
                        color: chip.selected ? AppTheme.scheme.onSecondaryContainer : AppTheme.scheme.onSurface
                        font: AppTheme.textFont(14, 500)
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: "ticketList"
            visible: page.status === "loaded"
            anchors.top: filterBar.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            model: page.screen ? page.screen.tickets : null
            boundsBehavior: Flickable.DragAndOvershootBounds
            ScrollBar.vertical: DesktopScrollBar {}
            // Pulled down past its top: the list loads again.
            onDragEnded: if (contentY < -72 && page.screen) page.screen.reload()
            footer: Item { width: 1; height: 88 }
            delegate: Column {
                id: row
                required property int index
                required property string ticketId
                required property string subject
                required property string typeName
                required property string typeLabelKey
                required property string updatedText
                required property bool unread
                required property bool open
                required property bool busy
                width: list.width
                SupportTicketCard {
                    objectName: "ticketCard-" + row.index
                    width: parent.width
                    ticketId: row.ticketId
                    subject: row.subject
                    typeName: row.typeName
                    typeLabelKey: row.typeLabelKey
                    updatedText: row.updatedText
                    unread: row.unread
                    open: row.open
                    busy: row.busy
                    onActivated: page.screen.openTicket(row.ticketId)
                    onToggleChosen: page.screen.toggleTicket(row.ticketId)
                    onDeleteChosen: page.screen.confirmDelete(row.ticketId)
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: AppTheme.colors.border
                }
            }
            Item {
                width: list.width
                height: list.height
                visible: list.count === 0
                SupportPlaceholder {
                    objectName: "emptyPlaceholder"
                    y: 80
                    width: parent.width
                    icon: "support_agent"
                    message: Tr.t("support_empty")
                }
            }
        }
    }

    ActivatableSurface {
        id: fab
        objectName: "floatingButton"
        readonly property bool toOpenTicket: page.screen ? page.screen.hasOpenTicket : false
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        implicitHeight: 56
        leftPadding: 16
        rightPadding: 20
        Accessible.name: fabLabel.text
        onActivated: if (page.screen) page.screen.openFloatingAction()
        background: Rectangle {
            radius: 16
            color: fab.highlighted ? Qt.lighter(AppTheme.scheme.primaryContainer, 1.1) : AppTheme.scheme.primaryContainer
            FocusRing { target: fab; targetRadius: 16 }
        }
        contentItem: Row {
            spacing: 12
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: fab.toOpenTicket ? "forum" : "add"
                size: 24
                color: AppTheme.scheme.onPrimaryContainer
            }
            Text {
                id: fabLabel
                objectName: "floatingButtonLabel"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: fab.toOpenTicket ? Tr.t("support_go_to_open_ticket") : Tr.t("support_new_ticket")
                color: AppTheme.scheme.onPrimaryContainer
                font: AppTheme.textFont(15, 600)
            }
        }
    }

    SnackHost {
        id: snacks
        objectName: "supportSnacks"
    }
    Connections {
        target: page.screen
        function onSnackRequested(text) { snacks.showSnackMessage(text) }
    }
}
