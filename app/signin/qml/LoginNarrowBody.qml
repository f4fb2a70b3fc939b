import QtQuick
import Tavelin.Kit
import Tavelin.SignIn

// The route "login" in a narrow window: the e-mail form first, then Apple
// and Google sign-in, sign-up and continue as guest. Only the sign-in button
// follows a running sign-in; the fields and links stay enabled.
NarrowFormCard {
    id: root
    property var screen: null
    readonly property bool busy: screen ? screen.busy : false

    Component.onCompleted: emailField.forceActiveFocus()

    Text {
        objectName: "narrowLoginTitle"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: Tr.t("title_login")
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
        autofillHints: ["username", "email"]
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
        autofillHints: ["password"]
        inputAction: "done"
        error: root.screen ? root.screen.passwordError : ""
        submitAction: function() { if (root.screen) root.screen.submit() }
        onTextChanged: if (root.screen) root.screen.passwordText = text
    }
    Item {
        width: parent.width
        height: forgotLink.height
        visible: root.screen ? root.screen.passwordResetOffered : false
        AuthTextLink {
            id: forgotLink
            objectName: "narrowForgotPasswordLink"
            anchors.right: parent.right
            anchors.rightMargin: -rightPadding
            label: Tr.t("link_forgot_password")
            onActivated: if (root.screen) root.screen.forgotPassword()
        }
    }
    Item { width: 1; height: 8 }
    AuthPrimaryButton {
        objectName: "narrowLoginButton"
        label: Tr.t("button_login")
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
    Item { width: 1; height: 12; visible: FeatureFlags.signupEnabled }
    Item {
        width: parent.width
        height: createLink.height
        visible: FeatureFlags.signupEnabled
        AuthTextLink {
            id: createLink
            objectName: "narrowCreateAccountLink"
            anchors.horizontalCenter: parent.horizontalCenter
            label: Tr.t("link_create_account")
            onActivated: if (root.screen) root.screen.createAccount()
        }
    }
    Item { width: 1; height: 8 }
    Item {
        width: parent.width
        height: guestLink.height
        AuthTextLink {
            id: guestLink
            objectName: "narrowGuestButton"
            anchors.horizontalCenter: parent.horizontalCenter
            label: Tr.t("button_continue_as_guest")
            onActivated: if (root.screen) root.screen.continueAsGuest()
        }
    }
}
