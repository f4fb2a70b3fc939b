import QtQuick
import Tavelin.Kit
import Tavelin.TvLogin

// An outcome: a large icon, its title and message, then the retry and the
// OK button when the outcome has them.
CenteredScrollPanel {
    id: root
    property string icon
    property color iconColor: AppTheme.colors.accent
    property string title
    property string message
    property bool retryOffered: false
    property bool okOffered: false
    signal retry()
    signal ok()

    maxWidth: 440
    leftPadding: 24
    rightPadding: 24
    topPadding: 32
    bottomPadding: 32

    Column {
        width: parent.width
        spacing: 20

        AppIcon {
            objectName: "resultIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 80
            color: root.iconColor
        }
        Text {
            objectName: "resultTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: root.title
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            color: AppTheme.colors.textPrimary
            font: AppTheme.font("headlineSmall")
        }
        Text {
            objectName: "resultMessage"
            width: parent.width
            textFormat: Text.PlainText
            text: root.message
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            color: AppTheme.colors.textSecondary
            font: AppTheme.font("bodyLarge")
        }
        AppButton {
            objectName: "rescanButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.retryOffered
            icon: "refresh"
            label: Tr.t("tv_login_approve_rescan")
            onActivated: root.retry()
        }
        AppButton {
            objectName: "okButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.okOffered
            primary: true
            label: Tr.t("button_ok")
            onActivated: root.ok()
        }
    }
}
