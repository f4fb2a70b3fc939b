import QtQuick
import Tavelin.Kit
import Tavelin.TvLogin

// The route "approve-tv-login": the title bar and the view of the current
// step. While the camera is shown the bar's arrow leads back to typing the
// code; otherwise it closes the page.
PageBase {
    id: page
    objectName: "approveTvLoginPage"
    readonly property var screen: controller
    readonly property string step: screen ? screen.step : "entry"

    function back() {
        if (!page.screen)
            return
        if (page.step === "scanning")
            page.screen.enterCodeManually()
        else
            page.screen.goBack()
    }

    Component.onCompleted: body.forceActiveFocus()

    FocusScope {
        id: body
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: (event) => {
            event.accepted = true
            page.back()
        }

        Rectangle {
            anchors.fill: parent
            color: AppTheme.colors.background
        }

        Item {
            id: headerBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 68

            ActivatableSurface {
                id: backButton
                objectName: "backButton"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 44
                implicitHeight: 44
                Accessible.name: Tr.t("button_back")
                onActivated: page.back()
                background: Rectangle {
                    radius: width / 2
                    color: backButton.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
                    FocusRing { target: backButton; targetRadius: width / 2 }
                }
                contentItem: AppIcon {
                    name: page.step === "scanning" ? "arrow_back" : "chevron_left"
                    size: 28
                }
            }
            Text {
                objectName: "pageTitle"
                anchors.left: backButton.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: Tr.t("tv_login_approve_title")
                color: AppTheme.colors.textPrimary
                font: AppTheme.font("headlineSmall")
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: AppTheme.colors.border
            }
        }

        Item {
            id: content
            anchors.top: headerBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            TvCodeEntryView {
                objectName: "entryView"
                anchors.fill: parent
                visible: page.step === "entry"
                screen: page.screen
            }
            Loader {
                objectName: "scannerLoader"
                anchors.fill: parent
                active: page.step === "scanning"
                sourceComponent: TvCodeScannerView {
                    screen: page.screen
                }
            }
            TvLoginConfirmView {
                objectName: "confirmView"
                anchors.fill: parent
                visible: page.step === "confirming" || page.step === "working"
                screen: page.screen
            }
            TvLoginResultView {
                objectName: "resultView"
                anchors.fill: parent
                visible: page.step === "approved" || page.step === "denied" || page.step === "error"
                icon: page.step === "approved" ? "check_circle" : page.step === "denied" ? "block" : "error_outline"
                iconColor: page.step === "approved" ? AppTheme.colors.accent : AppTheme.scheme.error
                title: page.step === "approved" ? Tr.t("tv_login_approve_done_title")
                     : page.step === "denied" ? Tr.t("tv_login_approve_denied_title") : Tr.t("title_error")
                message: page.step === "approved" ? Tr.t("tv_login_approve_done_message")
                       : page.step === "denied" ? Tr.t("tv_login_approve_denied_message")
                       : Tr.t(page.screen && page.screen.errorKey.length > 0 ? page.screen.errorKey : "tv_login_approve_failed")
                retryOffered: page.step === "error"
                okOffered: page.step === "denied"
                onRetry: if (page.screen) page.screen.enterCodeManually()
                onOk: if (page.screen) page.screen.goBack()
            }
        }
    }
}
