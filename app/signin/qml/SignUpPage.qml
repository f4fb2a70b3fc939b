import QtQuick
import Tavelin.Kit
import Tavelin.SignIn

// The route "signup", wide: Apple and Google sign-in and the new-account
// form; once the account waits for its confirmation the card shows the
// check-your-e-mail view instead. While a request runs every control is
// disabled and Enter does nothing. A narrow window shows the narrow form.
PageBase {
    id: page
    objectName: "signUpPage"
    readonly property var screen: controller
    readonly property bool busy: screen ? screen.busy : false
    readonly property bool confirming: screen ? screen.confirmationPending : false
    readonly property bool narrow: NarrowLayout.applies(width)

    Component.onCompleted: if (!narrow) emailField.forceActiveFocus()

    Loader {
        objectName: "narrowSignUp"
        anchors.fill: parent
        active: page.narrow
        focus: active
        sourceComponent: SignUpNarrowBody { screen: page.screen }
    }
    AuthPageFrame {
        anchors.fill: parent
        visible: !page.narrow

        ConfirmEmailView {
            objectName: "confirmEmailView"
            visible: page.confirming
            email: page.screen ? page.screen.confirmationEmail : ""
            onBackToLogin: if (page.screen) page.screen.backToLogin()
        }
        Column {
            objectName: "signUpForm"
            visible: !page.confirming
            width: parent.width

            AuthHeader {
                title: Tr.t("title_signup")
                subtitle: Tr.t("desktop_signup_subtitle")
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
                autofillHints: ["email"]
                inputAction: "next"
                enabled: !page.busy
                error: page.screen ? page.screen.emailError : ""
                onTextChanged: if (page.screen) page.screen.emailText = text
            }
            Item { width: 1; height: 14 }
            AuthTextField {
                objectName: "passwordField"
                label: Tr.t("label_password")
                icon: "lock_outline"
                password: true
                autofillHints: ["newPassword"]
                inputAction: "next"
                enabled: !page.busy
                error: page.screen ? page.screen.passwordError : ""
                onTextChanged: if (page.screen) page.screen.passwordText = text
            }
            Item { width: 1; height: 14 }
            AuthTextField {
                objectName: "confirmPasswordField"
                label: Tr.t("label_confirm_password")
                icon: "lock_outline"
                password: true
                autofillHints: ["newPassword"]
                inputAction: "done"
                enabled: !page.busy
                error: page.screen ? page.screen.confirmPasswordError : ""
                submitAction: function() { if (page.screen) page.screen.submit() }
                onTextChanged: if (page.screen) page.screen.confirmPasswordText = text
            }
            Item { width: 1; height: 22 }
            AuthPrimaryButton {
                objectName: "createAccountButton"
                label: Tr.t("button_create_account")
                busy: page.busy
                onActivated: if (page.screen) page.screen.submit()
            }
            Item { width: 1; height: 8 }
            Item {
                width: parent.width
                height: backLink.height
                AuthTextLink {
                    id: backLink
                    objectName: "backToLoginLink"
                    anchors.horizontalCenter: parent.horizontalCenter
                    enabled: !page.busy
                    label: Tr.t("link_back_to_login")
                    onActivated: if (page.screen) page.screen.backToLogin()
                }
            }
        }
    }
}
