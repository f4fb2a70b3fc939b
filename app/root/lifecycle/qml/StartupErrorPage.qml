import QtQuick
import Tavelin.Kit
import Tavelin.Root

// What the window shows when start-up cannot go on (the keychain is locked,
// the local data cannot be read): what went wrong, what to do about it, the
// error's own text for support, and a way to try again.
Rectangle {
    id: page
    objectName: "startupErrorPage"
    required property StartupFailureView failure
    color: AppTheme.scheme.surface

    CenteredScrollPanel {
        anchors.fill: parent
        maxWidth: 520
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        bottomPadding: 24

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 56
            color: AppTheme.scheme.error
        }
        Item { width: 1; height: 16 }
        Text {
            objectName: "startupErrorTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: page.failure.title
            color: AppTheme.scheme.onSurface
            font: AppTheme.font("headlineMedium")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 8 }
        Text {
            objectName: "startupErrorMessage"
            width: parent.width
            textFormat: Text.PlainText
            text: page.failure.message
            color: AppTheme.scheme.onSurfaceVariant
            font: AppTheme.font("bodyLarge")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 16; visible: details.visible }
        Rectangle {
            id: details
            visible: page.failure.details.length > 0
            width: parent.width
            height: detailsText.implicitHeight + 24
            radius: 12
            color: AppTheme.scheme.surfaceContainerHighest
            Text {
                id: detailsText
                objectName: "startupErrorDetails"
                x: 12
                y: 12
                width: parent.width - 24
                textFormat: Text.PlainText
                text: page.failure.details
                color: AppTheme.colors.textMuted
                font: AppTheme.font("bodySmall")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 6
                elide: Text.ElideRight
            }
        }
        Item { width: 1; height: 24 }
        AppButton {
            objectName: "startupRetryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            primary: true
            icon: "refresh"
            label: page.failure.retryLabel
            loading: page.failure.retrying
            focus: true
            onActivated: page.failure.retry()
        }
    }
}
