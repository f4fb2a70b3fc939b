import QtQuick
import Tavelin.Kit
import Tavelin.TvLogin

// The code the user is about to let in, the warning, approve and reject;
// both buttons wait while a request runs.
CenteredScrollPanel {
    id: root
    property var screen: null
    readonly property bool working: screen !== null && screen.step === "working"

    maxWidth: 440
    leftPadding: 24
    rightPadding: 24
    topPadding: 32
    bottomPadding: 32

    Column {
        width: parent.width
        spacing: 20

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "tv"
            size: 72
            color: AppTheme.colors.accent
        }
        Text {
            objectName: "confirmTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: Tr.t("tv_login_approve_confirm_title")
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            color: AppTheme.colors.textPrimary
            font: AppTheme.font("headlineSmall")
        }
        Text {
            objectName: "confirmCode"
            width: parent.width
            textFormat: Text.PlainText
            text: root.screen ? root.screen.code : ""
            horizontalAlignment: Text.AlignHCenter
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(32, 700, 4)
        }
        Rectangle {
            width: parent.width
            height: warning.implicitHeight + 28
            radius: 8
            color: Qt.rgba(AppTheme.scheme.error.r, AppTheme.scheme.error.g, AppTheme.scheme.error.b, 0.15)

            Text {
                id: warning
                objectName: "confirmWarning"
                anchors.centerIn: parent
                width: parent.width - 28
                textFormat: Text.PlainText
                text: Tr.t("tv_login_approve_warning")
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: AppTheme.colors.textPrimary
                font: AppTheme.font("bodyMedium")
            }
        }
        AppButton {
            objectName: "approveButton"
            width: parent.width
            primary: true
            loading: root.working
            label: Tr.t("tv_login_approve_confirm_button")
            onActivated: if (root.screen) root.screen.approve()
        }
        TvTextButton {
            objectName: "rejectButton"
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: !root.working
            label: Tr.t("tv_login_approve_reject_button")
            onActivated: if (root.screen) root.screen.deny()
        }
    }
}
