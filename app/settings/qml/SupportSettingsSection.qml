import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// Support: what it is for, and the way to the user's tickets with a dot
// while a reply is unread.
SettingsSectionCard {
    id: root
    property var settings: null

    titleKey: "support_title"

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Tr.t("support_desktop_blurb")
        color: AppTheme.colors.textSecondary
        font: AppTheme.textFont(14)
        lineHeight: 1.4
        wrapMode: Text.Wrap
    }
    Row {
        // The tickets' page comes with support's own screens.
        visible: root.settings !== null && root.settings.offersSupport
        spacing: 10
        ActivatableSurface {
            id: ticketsButton
            objectName: "supportTicketsButton"
            leftPadding: 14
            rightPadding: 14
            topPadding: 10
            bottomPadding: 10
            Accessible.name: Tr.t("support_open_tickets")
            onActivated: if (root.settings && root.settings.home) root.settings.home.openSupportFromSettings()
            background: Rectangle {
                radius: 6
                color: ticketsButton.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
                Behavior on color { ColorAnimation { duration: 140 } }
                FocusRing { target: ticketsButton; targetRadius: 6 }
            }
            contentItem: Row {
                spacing: 8
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "support_agent"
                    size: 20
                    color: AppTheme.colors.accent
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: Tr.t("support_open_tickets")
                    color: AppTheme.colors.accent
                    font: AppTheme.textFont(14, 600)
                }
            }
        }
        SupportUnreadDot {
            objectName: "supportSectionUnreadDot"
            anchors.verticalCenter: parent.verticalCenter
            size: 9
            visible: SupportUnreadMark.shown
        }
    }
}
