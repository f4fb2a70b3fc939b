import QtQuick
import Tavelin.Kit
import Tavelin.SignIn
import Tavelin.UserAccount

// The route "delete-account": the warning and the request of a deletion
// code, then the code, which deletes the Tavelin account for good.
PageBase {
    id: page
    objectName: "deleteAccountPage"
    readonly property var screen: controller
    readonly property bool busy: screen ? screen.busy : false
    readonly property bool codeStep: screen ? screen.codeStep : false

    onCodeStepChanged: if (codeStep) codeField.forceActiveFocus()

    AccountFlowFrame {
        anchors.fill: parent
        title: Tr.t("title_delete_account")
        onBackRequested: if (page.screen) page.screen.goBack()

        Column {
            width: parent.width
            spacing: 16

            FlowMessage {
                objectName: "deleteWarning"
                text: page.codeStep ? "" : Tr.t("message_delete_account_warning")
            }
            FlowMessage {
                objectName: "codeSentMessage"
                text: page.codeStep ? Tr.t("message_verification_code_sent", { email: page.screen ? page.screen.email : "" }) : ""
            }
            AuthTextField {
                id: codeField
                objectName: "codeField"
                visible: page.codeStep
                label: Tr.t("label_verification_code")
                hint: Tr.t("hint_verification_code")
                icon: "mark_email_read"
                autofillHints: ["oneTimeCode"]
                input.inputMethodHints: Qt.ImhDigitsOnly
                enabled: !page.busy
                error: page.screen ? page.screen.codeError : ""
                onTextChanged: {
                    if (!page.screen)
                        return
                    page.screen.code = text
                    // Only digits stay, six at the most.
                    if (text !== page.screen.code)
                        text = page.screen.code
                }
            }
            FlowMessage {
                objectName: "errorLine"
                error: true
                text: page.screen && page.screen.errorLine.length > 0 ? Tr.t(page.screen.errorLine) : ""
            }
            Row {
                spacing: 12
                DestructiveButton {
                    objectName: "sendDeleteCodeButton"
                    visible: !page.codeStep
                    label: Tr.t("button_send_delete_code")
                    busy: page.screen ? page.screen.sending : false
                    enabled: !page.busy
                    onActivated: if (page.screen) page.screen.sendCode()
                }
                DestructiveButton {
                    objectName: "confirmDeleteButton"
                    visible: page.codeStep
                    label: Tr.t("button_delete_account_confirm")
                    busy: page.screen ? page.screen.deleting : false
                    enabled: !page.busy
                    onActivated: if (page.screen) page.screen.confirm()
                }
                AuthTextLink {
                    objectName: "resendCodeButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page.codeStep
                    label: Tr.t("button_resend_code")
                    enabled: !page.busy
                    onActivated: if (page.screen) page.screen.resend()
                }
            }
        }
    }
}
