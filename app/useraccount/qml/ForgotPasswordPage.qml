import QtQuick
import Tavelin.Kit
import Tavelin.SignIn
import Tavelin.UserAccount

// The route "forgot-password", wide, in the sign-in card: the address, then
// the mailed code with the new password typed twice. While a request runs
// the fields and buttons take nothing. A narrow window shows the narrow page.
PageBase {
    id: page
    objectName: "forgotPasswordPage"
    readonly property var screen: controller
    readonly property bool busy: screen ? screen.busy : false
    readonly property bool codeStep: screen ? screen.codeStep : false
    readonly property bool narrow: NarrowLayout.applies(width)

    Component.onCompleted: if (!narrow) emailField.forceActiveFocus()
    onCodeStepChanged: if (codeStep && !narrow) codeField.forceActiveFocus()

    Loader {
        objectName: "narrowForgotPassword"
        anchors.fill: parent
        active: page.narrow
        focus: active
        sourceComponent: ForgotPasswordNarrowBody { screen: page.screen }
    }
    AuthPageFrame {
        anchors.fill: parent
        visible: !page.narrow

        AuthHeader {
            title: Tr.t("title_forgot_password")
            subtitle: page.codeStep ? Tr.t("message_verification_code_sent", { email: page.screen ? page.screen.email : "" })
                                    : Tr.t("message_forgot_password_instructions")
        }
        Item { width: 1; height: 24 }
        AuthTextField {
            id: emailField
            objectName: "emailField"
            visible: !page.codeStep
            label: Tr.t("label_email")
            icon: "mail_outline"
            keyboardType: "email"
            autofillHints: ["email"]
            inputAction: "done"
            enabled: !page.busy
            error: page.screen ? page.screen.emailError : ""
            submitAction: function() { if (page.screen) page.screen.submitEmail() }
            onTextChanged: if (page.screen) page.screen.emailText = text
        }
        Column {
            width: parent.width
            visible: page.codeStep
            spacing: 14
            AuthTextField {
                id: codeField
                objectName: "codeField"
                label: Tr.t("label_verification_code")
                icon: "mark_email_read"
                autofillHints: ["oneTimeCode"]
                inputAction: "next"
                input.inputMethodHints: Qt.ImhDigitsOnly
                enabled: !page.busy
                error: page.screen ? page.screen.codeError : ""
                onTextChanged: if (page.screen) page.screen.code = text
            }
            AuthTextField {
                objectName: "newPasswordField"
                label: Tr.t("label_new_password")
                icon: "lock_outline"
                password: true
                autofillHints: ["newPassword"]
                inputAction: "next"
                enabled: !page.busy
                error: page.screen ? page.screen.newPasswordError : ""
                onTextChanged: if (page.screen) page.screen.newPassword = text
            }
            AuthTextField {
                objectName: "confirmPasswordField"
                label: Tr.t("label_confirm_password")
                icon: "lock_outline"
                password: true
                autofillHints: ["newPassword"]
                inputAction: "done"
                enabled: !page.busy
                error: page.screen ? page.screen.confirmPasswordError : ""
                submitAction: function() { if (page.screen) page.screen.submitReset() }
                onTextChanged: if (page.screen) page.screen.confirmPassword = text
            }
        }
        Item { width: 1; height: 10 }
        FlowMessage {
            error: true
            objectName: "errorLine"
            text: page.screen && page.screen.errorLine.length > 0 ? Tr.t(page.screen.errorLine) : ""
        }
        Item { width: 1; height: 14 }
        AuthPrimaryButton {
            objectName: "sendCodeButton"
            visible: !page.codeStep
            label: Tr.t("button_send_reset_code")
            busy: page.screen ? page.screen.sending : false
            enabled: !page.busy
            onActivated: if (page.screen) page.screen.submitEmail()
        }
        AuthPrimaryButton {
            objectName: "resetButton"
            visible: page.codeStep
            label: Tr.t("button_reset_password")
            busy: page.screen ? page.screen.verifying : false
            enabled: !page.busy
            onActivated: if (page.screen) page.screen.submitReset()
        }
        Item {
            width: parent.width
            height: resendLink.height
            visible: page.codeStep
            AuthTextLink {
                id: resendLink
                objectName: "resendCodeButton"
                anchors.horizontalCenter: parent.horizontalCenter
                enabled: !page.busy
                label: Tr.t("button_resend_code")
                onActivated: if (page.screen) page.screen.resend()
            }
        }
    }
}
