import QtQuick
import Tavelin.Kit
import Tavelin.SignIn
import Tavelin.UserAccount

// The route "forgot-password" in a narrow window: an app bar with the
// title over the address step, then the code step with the new password
// typed twice. While a request runs every button takes nothing.
AccountFlowFrame {
    id: root
    property var screen: null
    readonly property bool busy: screen ? screen.busy : false
    readonly property bool codeStep: screen ? screen.codeStep : false

    title: Tr.t("title_forgot_password")
    onBackRequested: NavigationService.requestBack()
    Component.onCompleted: emailField.forceActiveFocus()
    onCodeStepChanged: if (codeStep) codeField.forceActiveFocus()

    FlowMessage {
        objectName: "narrowForgotMessage"
        text: root.codeStep ? Tr.t("message_verification_code_sent", { email: root.screen ? root.screen.email : "" })
                            : Tr.t("message_forgot_password_instructions")
    }
    Item { width: 1; height: 20 }
    FormTextField {
        id: emailField
        objectName: "narrowEmailField"
        visible: !root.codeStep
        label: Tr.t("label_email")
        icon: "email"
        keyboardType: "email"
        autofillHints: ["email"]
        inputAction: "done"
        error: root.screen ? root.screen.emailError : ""
        submitAction: function() { if (root.screen && !root.busy) root.screen.submitEmail() }
        onTextChanged: if (root.screen) root.screen.emailText = text
    }
    Column {
        width: parent.width
        visible: root.codeStep
        spacing: 12
        FormTextField {
            id: codeField
            objectName: "narrowCodeField"
            label: Tr.t("label_verification_code")
            hint: Tr.t("hint_verification_code")
            icon: "mark_email_read"
            keyboardType: "number"
            autofillHints: ["oneTimeCode"]
            inputAction: "next"
            input.inputMethodHints: Qt.ImhDigitsOnly
            input.maximumLength: 6
            input.validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            error: root.screen ? root.screen.codeError : ""
            onTextChanged: if (root.screen) root.screen.code = text
        }
        FormTextField {
            objectName: "narrowNewPasswordField"
            label: Tr.t("label_new_password")
            icon: "lock"
            password: true
            autofillHints: ["newPassword"]
            inputAction: "next"
            error: root.screen ? root.screen.newPasswordError : ""
            onTextChanged: if (root.screen) root.screen.newPassword = text
        }
        FormTextField {
            objectName: "narrowConfirmPasswordField"
            label: Tr.t("label_confirm_password")
            icon: "lock_outline"
            password: true
            autofillHints: ["newPassword"]
            inputAction: "done"
            error: root.screen ? root.screen.confirmPasswordError : ""
            submitAction: function() { if (root.screen && !root.busy) root.screen.submitReset() }
            onTextChanged: if (root.screen) root.screen.confirmPassword = text
        }
    }
    Item { width: 1; height: 10 }
    FlowMessage {
        error: true
        objectName: "narrowErrorLine"
        text: root.screen && root.screen.errorLine.length > 0 ? Tr.t(root.screen.errorLine) : ""
    }
    Item { width: 1; height: 14 }
    AuthPrimaryButton {
        objectName: "narrowSubmitButton"
        label: Tr.t(root.codeStep ? "button_reset_password" : "button_send_reset_code")
        busy: root.screen ? (root.codeStep ? root.screen.verifying : root.screen.sending) : false
        enabled: !root.busy
        onActivated: {
            if (!root.screen || root.busy)
                return
            if (root.codeStep)
                root.screen.submitReset()
            else
                root.screen.submitEmail()
        }
    }
    Item {
        width: parent.width
        height: resendLink.height
        visible: root.codeStep
        AuthTextLink {
            id: resendLink
            objectName: "narrowResendCodeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: !root.busy
            label: Tr.t("button_resend_code")
            onActivated: if (root.screen && !root.busy) root.screen.resend()
        }
    }
}
