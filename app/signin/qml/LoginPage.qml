import QtQuick
import Tavelin.Kit
import Tavelin.SignIn

// The route "login", wide: Apple and Google sign-in, the e-mail form with the
// way to the password reset (while the program has that page), the way to
// sign-up and continue as guest. While a sign-in runs every control is
// disabled and Enter does nothing. A narrow window shows the narrow form.
PageBase {
    id: page
    objectName: "loginPage"
    readonly property var screen: controller
    readonly property bool busy: screen ? screen.busy : false
    readonly property bool narrow: NarrowLayout.applies(width)

    Component.onCompleted: if (!narrow) emailField.forceActiveFocus()

    Loader {
        objectName: "narrowLogin"
        anchors.fill: parent
        active: page.narrow
        focus: active
        sourceComponent: LoginNarrowBody { screen: page.screen }
    }
    AuthPageFrame {
        anchors.fill: parent
        visible: !page.narrow

        AuthHeader {
            title: Tr.t("title_login")
            subtitle: Tr.t("desktop_login_subtitle")
        }
        Item { width: 1; height: 28 }
        AppleSignInButton {
            objectName: "appleButton"
            busy: page.busy
            onActivated: if (page.screen) page.screen.signInWithApple()
        }
        Item { objectName: "googleGap"; width: 1; height: 12; visible: FeatureFlags.googleSignInEnabled }
        GoogleSignInButton {
            objectName: "googleButton"
            visible: FeatureFlags.googleSignInEnabled
            label: Tr.t("button_sign_in_with_google")
            busy: page.busy
            onActivated: if (page.screen) page.screen.signInWithGoogle()
        }
        Item { width: 1; height: 20 }
        OrDivider { label: Tr.t("label_or") }
        Item { width: 1; height: 20 }
        AuthTextField {
            id: emailField
            objectName: "emailField"
            label: Tr.t("label_email")
            icon: "mail_outline"
            keyboardType: "email"
            autofillHints: ["username", "email"]
            inputAction: "next"
            enabled: !page.busy
            error: page.screen ? page.screen.emailError : ""
            onTextChanged: if (page.screen) page.screen.emailText = text
        }
        Item { width: 1; height: 14 }
        AuthTextField {
            id: passwordField
            objectName: "passwordField"
            label: Tr.t("label_password")
            icon: "lock_outline"
            password: true
            autofillHints: ["password"]
            inputAction: "done"
            enabled: !page.busy
            error: page.screen ? page.screen.passwordError : ""
            submitAction: function() { if (page.screen) page.screen.submit() }
            onTextChanged: if (page.screen) page.screen.passwordText = text
        }
        Item {
            width: parent.width
            height: forgotLink.height
            visible: page.screen ? page.screen.passwordResetOffered : false
            AuthTextLink {
                id: forgotLink
                objectName: "forgotPasswordLink"
                anchors.right: parent.right
                anchors.rightMargin: -rightPadding
                enabled: !page.busy
                label: Tr.t("link_forgot_password")
                onActivated: if (page.screen) page.screen.forgotPassword()
            }
        }
        Item { width: 1; height: 14 }
        AuthPrimaryButton {
            objectName: "loginButton"
            label: Tr.t("button_login")
            busy: page.busy
            onActivated: if (page.screen) page.screen.submit()
        }
        Item { width: 1; height: 8; visible: FeatureFlags.signupEnabled }
        Item {
            width: parent.width
            height: createLink.height
            visible: FeatureFlags.signupEnabled
            AuthTextLink {
                id: createLink
                objectName: "createAccountLink"
                anchors.horizontalCenter: parent.horizontalCenter
                enabled: !page.busy
                label: Tr.t("link_create_account")
                onActivated: if (page.screen) page.screen.createAccount()
            }
        }
        Item { width: 1; height: 8 }
        AuthPrimaryButton {
            objectName: "guestButton"
            label: Tr.t("button_continue_as_guest")
            enabled: !page.busy
            onActivated: if (page.screen) page.screen.continueAsGuest()
        }
    }
}
