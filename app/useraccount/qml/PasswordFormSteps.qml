import QtQuick
import Tavelin.Kit
import Tavelin.SignIn
import Tavelin.UserAccount

// The two steps of a ChangePasswordForm: the new password typed twice, then
// the mailed code. The page and the settings pane show them alike; the
// page's code field takes digits only (the form's digitsOnlyCode).
Column {
    id: root
    property ChangePasswordForm form
    // Small type for the pane.
    property int textSize: 14
    // The pane keeps the hint of a first password above both steps, the page above the first.
    property bool hintOnBothSteps: false
    readonly property bool busy: form ? form.busy : false
    width: parent ? parent.width : implicitWidth
    spacing: 14

    // The fields follow the form: it empties them after a success and trims a code to its digits.
    function follow(field, value) {
        if (field.text !== value)
            field.text = value
    }

    FlowMessage {
        objectName: "setPasswordHint"
        size: root.textSize
        text: root.form && !root.form.hasPassword && (root.hintOnBothSteps || !root.form.codeStep) ? Tr.t("message_set_password_hint") : ""
    }
    AuthTextField {
        id: newPasswordField
        objectName: "newPasswordField"
        visible: root.form ? !root.form.codeStep : false
        label: Tr.t("label_new_password")
        icon: "lock"
        password: true
        autofillHints: ["newPassword"]
        inputAction: "next"
        enabled: !root.busy
        error: root.form ? root.form.newPasswordError : ""
        onTextChanged: if (root.form) root.form.newPassword = text
        Connections {
            target: root.form
            function onFieldsChanged() { root.follow(newPasswordField, root.form.newPassword) }
        }
    }
    AuthTextField {
        id: confirmField
        objectName: "confirmPasswordField"
        visible: root.form ? !root.form.codeStep : false
        label: Tr.t("label_confirm_password")
        icon: "lock_outline"
        password: true
        autofillHints: ["newPassword"]
        inputAction: "done"
        enabled: !root.busy
        error: root.form ? root.form.confirmPasswordError : ""
        submitAction: function() { if (root.form) root.form.submitPassword() }
        onTextChanged: if (root.form) root.form.confirmPassword = text
        Connections {
            target: root.form
            function onFieldsChanged() { root.follow(confirmField, root.form.confirmPassword) }
        }
    }
    FlowMessage {
        objectName: "codeSentMessage"
        size: root.textSize
        text: root.form && root.form.codeStep ? Tr.t("message_verification_code_sent", { email: root.form.email }) : ""
    }
    AuthTextField {
        id: codeField
        objectName: "codeField"
        visible: root.form ? root.form.codeStep : false
        label: Tr.t("label_verification_code")
        hint: Tr.t("hint_verification_code")
        icon: "mark_email_read"
        autofillHints: ["oneTimeCode"]
        inputAction: "done"
        input.inputMethodHints: Qt.ImhDigitsOnly
        enabled: !root.busy
        error: root.form ? root.form.codeError : ""
        submitAction: function() { if (root.form) root.form.submitCode() }
        onTextChanged: if (root.form) root.form.code = text
        Connections {
            target: root.form
            function onFieldsChanged() { root.follow(codeField, root.form.code) }
        }
    }
    FlowMessage {
        objectName: "errorLine"
        error: true
        size: root.textSize
        text: root.form && root.form.errorLine.length > 0 ? Tr.t(root.form.errorLine) : ""
    }
    Row {
        spacing: 12
        AppButton {
            objectName: "sendCodeButton"
            visible: root.form ? !root.form.codeStep : false
            primary: true
            icon: "mark_email_read"
            label: Tr.t("button_send_verification_code")
            loading: root.form ? root.form.sending : false
            enabled: !root.busy
            onActivated: if (root.form) root.form.submitPassword()
        }
        AppButton {
            objectName: "confirmCodeButton"
            visible: root.form ? root.form.codeStep : false
            primary: true
            icon: "check"
            label: root.form && root.form.hasPassword ? Tr.t("button_change_password") : Tr.t("button_set_password")
            loading: root.form ? root.form.verifying : false
            enabled: !root.busy
            onActivated: if (root.form) root.form.submitCode()
        }
        AuthTextLink {
            objectName: "resendCodeButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.form ? root.form.codeStep : false
            label: Tr.t("button_resend_code")
            enabled: !root.busy
            onActivated: if (root.form) root.form.resend()
        }
    }
}
