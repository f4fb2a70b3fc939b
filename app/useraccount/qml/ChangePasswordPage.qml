import QtQuick
import Tavelin.Kit
import Tavelin.UserAccount

// The route "change-password": setting a first password or changing it, by
// a code mailed to the user's address.
PageBase {
    id: page
    objectName: "changePasswordPage"
    readonly property var screen: controller
    readonly property var form: screen ? screen.form : null

    Component.onCompleted: if (form) form.digitsOnlyCode = true

    AccountFlowFrame {
        anchors.fill: parent
        title: page.form && page.form.hasPassword ? Tr.t("title_change_password") : Tr.t("title_set_password")
        onBackRequested: if (page.screen) page.screen.goBack()

        Spinner {
            objectName: "loadingSpinner"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: page.form ? page.form.loading : true
            running: visible
            size: 32
            color: AppTheme.colors.accent
        }
        PasswordFormSteps {
            visible: page.form ? !page.form.loading : false
            form: page.form
        }
    }
}
