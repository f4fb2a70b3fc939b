import QtQuick
import Tavelin.Kit
import Tavelin.Accounts

// One saved account: a click (or Enter) makes it the account to watch. The
// active account has an accent border and an accent bar on its left edge;
// a panel account shows its line's expiry and connections.
ActivatableSurface {
    id: card
    // The model's roles.
    required property string accountId
    required property string name
    required property string username
    required property string address
    required property bool active
    required property bool hasPanelInfo
    required property string expiryText
    required property bool expiryIsError
    required property string connectionsText
    signal editRequested()
    signal deleteRequested()

    leftPadding: 20
    rightPadding: 12
    topPadding: 14
    bottomPadding: 14
    Accessible.name: name

    background: Rectangle {
        objectName: "cardBackground"
        radius: 10
        color: card.highlighted ? AppTheme.colors.surfaceRaised : AppTheme.colors.surface
        border.width: card.active ? 2 : 1
        border.color: card.active ? AppTheme.colors.accent : AppTheme.colors.border
        clip: true
        Behavior on color { ColorAnimation { duration: 140 } }
        Rectangle {
            objectName: "activeBar"
            visible: card.active
            width: 4
            height: parent.height
            color: AppTheme.colors.accent
        }
        FocusRing { target: card; targetRadius: 10 }
    }

    contentItem: Item {
        implicitHeight: Math.max(details.implicitHeight, actions.implicitHeight)

        Column {
            id: details
            anchors.left: parent.left
            anchors.right: actions.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Item {
                width: parent.width
                height: Math.max(nameText.height, badge.visible ? badge.height : 0)
                Text {
                    id: nameText
                    objectName: "cardName"
                    width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 8 : 0))
                    textFormat: Text.PlainText
                    text: card.name
                    color: AppTheme.colors.textPrimary
                    font: AppTheme.font("titleMedium")
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Rectangle {
                    id: badge
                    objectName: "activeBadge"
                    visible: card.active
                    x: nameText.width + 8
                    y: Math.max(0, (Math.min(nameText.height, 20) - height) / 2)
                    width: badgeText.implicitWidth + 16
                    height: badgeText.implicitHeight + 6
                    radius: height / 2
                    color: Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.18)
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: Tr.t("desktop_account_active")
                        color: AppTheme.colors.accent
                        font: AppTheme.textFont(11, 700, 0.4)
                    }
                }
            }
            Text {
                objectName: "cardAddress"
                width: parent.width
                textFormat: Text.PlainText
                text: card.username.length > 0 ? card.username + " · " + card.address : card.address
                color: AppTheme.colors.textSecondary
                font: AppTheme.font("bodySmall")
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Column {
                objectName: "panelInfoLine"
                visible: card.hasPanelInfo
                width: parent.width
                topPadding: 2
                spacing: 2
                Text {
                    objectName: "expiryLine"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: card.expiryText
                    color: card.expiryIsError ? AppTheme.scheme.error : AppTheme.colors.textSecondary
                    font: AppTheme.font("bodySmall")
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "connectionsLine"
                    visible: card.connectionsText.length > 0
                    width: parent.width
                    textFormat: Text.PlainText
                    text: card.connectionsText
                    color: AppTheme.colors.textMuted
                    font: AppTheme.font("bodySmall")
                    wrapMode: Text.Wrap
                }
            }
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            AccountIconButton {
                objectName: "editButton"
                icon: "edit"
                tooltip: Tr.t("button_edit")
                onActivated: card.editRequested()
            }
            AccountIconButton {
                objectName: "deleteButton"
                icon: "delete"
                tooltip: Tr.t("button_delete")
                iconColor: AppTheme.status.danger
                onActivated: card.deleteRequested()
            }
        }
    }
}
