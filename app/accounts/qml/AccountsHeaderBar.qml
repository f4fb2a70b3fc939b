import QtQuick
import Tavelin.Kit
import Tavelin.Accounts

// The accounts page's header: the brand at the left; support (while the
// service and the program offer it) and sign-out at the right. It stays usable while the
// body is busy.
Rectangle {
    id: bar
    property var screen: null
    height: 68
    color: AppTheme.colors.surface

    BrandMark {
        objectName: "headerBrand"
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        iconSize: 30
        titleSize: 21
        gap: 8
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        HeaderTextButton {
            objectName: "supportButton"
            visible: FeatureFlags.supportEnabled && (bar.screen ? bar.screen.supportOffered : false)
            icon: "support_agent"
            label: Tr.t("support_title")
            onActivated: if (bar.screen) bar.screen.openSupport()
            SupportUnreadDot {
                objectName: "supportUnreadDot"
                visible: SupportUnreadMark.shown
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 6
                anchors.rightMargin: 8
            }
        }
        HeaderTextButton {
            objectName: "signOutButton"
            icon: "logout"
            label: Tr.t("dialog_logout_title")
            onActivated: if (bar.screen) bar.screen.confirmSignOut()
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: AppTheme.colors.border
    }
}
