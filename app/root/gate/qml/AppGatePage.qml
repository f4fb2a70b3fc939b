import QtQuick
import Tavelin.Kit
import Tavelin.Root

// The gate: why the app cannot be used now (maintenance or a required
// update), the store link, a retry and the installed version. Going back
// leaves nothing: the gate is the only page while it shows.
PageBase {
    id: page
    objectName: "appGatePage"
    readonly property var gate: AppRoot.gate

    Rectangle {
        anchors.fill: parent
        color: AppTheme.scheme.surface
    }

    CenteredScrollPanel {
        anchors.fill: parent
        maxWidth: 460
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        bottomPadding: 24

        AppIcon {
            objectName: "gateIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            name: page.gate ? page.gate.icon : ""
            size: 56
            color: AppTheme.scheme.primary
        }
        Item { width: 1; height: 16 }
        Text {
            objectName: "gateTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: page.gate ? page.gate.title : ""
            color: AppTheme.scheme.onSurface
            font: AppTheme.font("headlineMedium")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 8 }
        Text {
            objectName: "gateBody"
            width: parent.width
            textFormat: Text.PlainText
            text: page.gate ? page.gate.body : ""
            color: AppTheme.scheme.onSurfaceVariant
            font: AppTheme.font("bodyLarge")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 16; visible: note.visible }
        Rectangle {
            id: note
            objectName: "gateNote"
            visible: page.gate ? page.gate.hasNote : false
            width: parent.width
            height: noteText.implicitHeight + 24
            radius: 12
            color: AppTheme.scheme.surfaceContainerHighest
            Text {
                id: noteText
                x: 12
                y: 12
                width: parent.width - 24
                textFormat: Text.PlainText
                text: page.gate ? page.gate.note : ""
                color: AppTheme.scheme.onSurface
                font: AppTheme.font("bodyMedium")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
        Item { width: 1; height: 24 }
        AppButton {
            id: storeButton
            objectName: "gateStoreButton"
            visible: page.gate ? page.gate.hasStoreUrl : false
            width: parent.width
            height: 52
            primary: true
            icon: "system_update"
            label: page.gate ? page.gate.updateLabel : ""
            onActivated: page.gate.openStore()
        }
        Item { width: 1; height: 8; visible: storeButton.visible }
        ActivatableSurface {
            id: retry
            objectName: "gateRetryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: page.gate ? !page.gate.loading : false
            padding: 12
            Accessible.name: retryText.text
            background: Rectangle {
                radius: 8
                color: retry.highlighted ? AppTheme.scheme.surfaceContainerHigh : "transparent"
            }
            contentItem: Text {
                id: retryText
                objectName: "gateRetryLabel"
                textFormat: Text.PlainText
                text: page.gate ? page.gate.retryLabel : ""
                color: retry.enabled ? AppTheme.scheme.primary : AppTheme.colors.textMuted
                font: AppTheme.font("labelLarge")
            }
            onActivated: page.gate.retry()
        }
        Item { width: 1; height: 8 }
        Text {
            objectName: "gateVersion"
            width: parent.width
            textFormat: Text.PlainText
            text: page.gate ? page.gate.versionText : ""
            color: AppTheme.colors.textMuted
            font: AppTheme.font("bodySmall")
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
