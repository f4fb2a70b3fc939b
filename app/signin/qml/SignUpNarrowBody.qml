import QtQuick
import Tavelin.Kit
import Tavelin.SignIn

// The route "signup" in a narrow window: the new-account form first, then
// Apple and Google sign-in and the way back; once the account waits for its
// confirmation the card says so instead. Only the create button follows a
// running request; the fields and links stay enabled.
NarrowFormCard {
    id: root
    property var screen: null
    readonly property bool busy: screen ? screen.busy : false
    readonly property bool confirming: screen ? screen.confirmationPending : false

    Component.onCompleted: emailField.forceActiveFocus()

    Column {
        objectName: "narrowConfirmEmailView"
        visible: root.confirming
        width: parent.width
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "mark_email_read"
            size: 48
            color: AppTheme.colors.textPrimary
        }
        Item { width: 1; height: 16 }
        Text {
            objectName: "narrowConfirmTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: Tr.t("title_confirm_email")
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(22, 700)
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 12 }
        Text {
            objectName: "narrowConfirmMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: Tr.t("message_confirm_email_sent", { email: root.screen ? root.screen.confirmationEmail : "" })
            color: AppTheme.colors.textSecondary
            font: AppTheme.textFont(14)
            lineHeight: 1.4
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 24 }
        Item {
            width: parent.width
            height: confirmBack.height
            AuthTextLink {
                id: confirmBack
                objectName: "narrowConfirmBackLink"
                anchors.horizontalCenter: parent.horizontalCenter
                label: Tr.t("link_back_to_login")
                onActivated: if (root.screen) root.screen.backToLogin()
            }
        }
    }
    Column {
        objectName: "narrowSignUpForm"
        visible: !root.confirming
        width: parent.width
        Text {
            objectName: "narrowSignUpTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: Tr.t("title_signup")
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(24, 700)
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 24 }
        FormTextField {
            id: emailField
            objectName: "narrowEmailField"
            label: Tr.t("label_email")
            icon: "email"
            keyboardType: "email"
            autofillHints: ["email"]
            inputAction: "next"
            error: root.screen ? root.screen.emailError : ""
            onTextChanged: if (root.screen) root.screen.emailText = text
        }
        Item { width: 1; height: 12 }
        FormTextField {
            objectName: "narrowPasswordField"
            label: Tr.t("label_password")
            icon: "lock"
            password: true
            autofillHints: ["newPassword"]
            inputAction: "next"
            error: root.screen ? root.screen.passwordError : ""
            onTextChanged: if (root.screen) root.screen.passwordText = text
        }
        Item { width: 1; height: 12 }
        FormTextField {
            objectName: "narrowConfirmPasswordField"
            label: Tr.t("label_confirm_password")
            icon: "lock_outline"
            password: true
            autofillHints: ["newPassword"]
            inputAction: "done"
            error: root.screen ? root.screen.confirmPasswordError : ""
            submitAction: function() { if (root.screen) root.screen.submit() }
            onTextChanged: if (root.screen) root.screen.confirmPasswordText = text
        }
        Item { width: 1; height: 24 }
        AuthPrimaryButton {
            objectName: "narrowCreateAccountButton"
            label: Tr.t("button_create_account")
            busy: root.busy
            onActivated: if (root.screen) root.screen.submit()
        }
        Item { width: 1; height: 16 }
        OrDivider { label: Tr.t("label_or") }
        Item { width: 1; height: 16 }
        AppleSignInButton {
            objectName: "narrowAppleButton"
            onActivated: if (root.screen) root.screen.signInWithApple()
        }
        Item { width: 1; height: 12; visible: FeatureFlags.googleSignInEnabled }
        GoogleSignInButton {
            objectName: "narrowGoogleButton"
            visible: FeatureFlags.googleSignInEnabled
            label: Tr.t("button_sign_in_with_google")
            onActivated: if (root.screen) root.screen.signInWithGoogle()
        }
        Item { width: 1; height: 12 }
        Item {
            width: parent.width
            height: backLink.height
            AuthTextLink {
                id: backLink
                objectName: "narrowBackToLoginLink"
                anchors.horizontalCenter: parent.horizontalCenter
                label: Tr.t("link_back_to_login")
                onActivated: if (root.screen) root.screen.backToLogin()
            }
        }
    }
}
