import QtQuick
import Tavelin.Kit
import Tavelin.SignIn

// The check-your-e-mail face of the sign-up card, shown once the account
// waits for its confirmation.
Column {
    id: root
    property string email
    property bool linksEnabled: true
    signal backToLogin()
    width: parent ? parent.width : implicitWidth

    AppIcon {
        objectName: "confirmIcon"
        name: "mark_email_read"
        size: 40
        color: AppTheme.colors.textPrimary
    }
    Item { width: 1; height: 20 }
    AuthHeader {
        objectName: "confirmHeader"
        title: Tr.t("title_confirm_email")
        subtitle: Tr.t("message_confirm_email_sent", { email: root.email })
    }
    Item { width: 1; height: 24 }
    AuthTextLink {
        objectName: "confirmBackLink"
        x: -leftPadding
        enabled: root.linksEnabled
        label: Tr.t("link_back_to_login")
        onActivated: root.backToLogin()
    }
}
