import QtQuick
import Tavelin.Kit

// The post-start dialogs of the runtime configuration as a modal dialog
// over the pages: symbol, centred title and body, then a text button and a
// filled button. A click outside or Escape closes it only when the dialog
// allows it.
FocusScope {
    id: layer
    property var host: null
    readonly property bool open: host ? host.dialogOpen : false
    readonly property var dialog: host ? host.dialog : ({})
    readonly property bool hasPrimary: (dialog.primaryLabel || "").length > 0
    readonly property bool hasSecondary: (dialog.secondaryLabel || "").length > 0
    property Item focusBefore: null
    visible: open

    onOpenChanged: {
        if (open) {
            focusBefore = Window.activeFocusItem
            panel.forceActiveFocus()
        } else if (focusBefore) {
            focusBefore.forceActiveFocus()
            focusBefore = null
        }
    }

    Rectangle {
        objectName: "gateDialogBarrier"
        anchors.fill: parent
        color: Qt.rgba(AppTheme.scheme.scrim.r, AppTheme.scheme.scrim.g, AppTheme.scheme.scrim.b, 0.5)
        MouseArea {
            anchors.fill: parent
            onClicked: layer.host.choose(2)
        }
    }

    FocusScope {
        id: panel
        objectName: "gateDialog"
        anchors.centerIn: parent
        width: Math.min(420, layer.width - 48)
        height: content.implicitHeight + 48
        Keys.onEscapePressed: layer.host.choose(2)

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: AppTheme.scheme.surfaceContainerHigh
            // Clicks on the dialog itself do not reach the barrier.
            MouseArea { anchors.fill: parent }
        }
        Column {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 0
            AppIcon {
                objectName: "gateDialogSymbol"
                anchors.horizontalCenter: parent.horizontalCenter
                name: layer.dialog.symbol || ""
                size: 28
                color: layer.dialog.symbolTone === "warning" ? AppTheme.status.warning : AppTheme.scheme.primary
            }
            Item { width: 1; height: 16 }
            Text {
                objectName: "gateDialogTitle"
                width: parent.width
                textFormat: Text.PlainText
                text: layer.dialog.title || ""
                color: AppTheme.scheme.onSurface
                font: AppTheme.font("headlineSmall")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 12; visible: body.visible }
            Text {
                id: body
                objectName: "gateDialogBody"
                visible: text.length > 0
                width: parent.width
                textFormat: Text.PlainText
                text: layer.dialog.body || ""
                color: AppTheme.scheme.onSurfaceVariant
                font: AppTheme.font("bodyMedium")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 24; visible: layer.hasPrimary || layer.hasSecondary }
            Row {
                id: buttons
                anchors.right: parent.right
                spacing: 8
                visible: layer.hasPrimary || layer.hasSecondary
                ActivatableSurface {
                    id: secondary
                    objectName: "gateDialogSecondary"
                    visible: layer.hasSecondary
                    focus: layer.hasSecondary && !layer.hasPrimary
                    padding: 12
                    Accessible.name: secondaryText.text
                    background: Rectangle {
                        radius: 8
                        color: secondary.highlighted ? AppTheme.scheme.surfaceContainerHighest : "transparent"
                    }
                    contentItem: Text {
                        id: secondaryText
                        textFormat: Text.PlainText
                        text: layer.dialog.secondaryLabel || ""
                        color: AppTheme.scheme.primary
                        font: AppTheme.font("labelLarge")
                    }
                    onActivated: layer.host.choose(1)
                }
                ActivatableSurface {
                    id: primary
                    objectName: "gateDialogPrimary"
                    visible: layer.hasPrimary
                    focus: layer.hasPrimary
                    leftPadding: 20
                    rightPadding: 20
                    topPadding: 12
                    bottomPadding: 12
                    Accessible.name: primaryText.text
                    background: Rectangle {
                        radius: 8
                        color: AppTheme.scheme.primary
                        opacity: primary.highlighted ? 0.88 : 1
                    }
                    contentItem: Text {
                        id: primaryText
                        textFormat: Text.PlainText
                        text: layer.dialog.primaryLabel || ""
                        color: AppTheme.scheme.onPrimary
                        font: AppTheme.font("labelLarge")
                    }
                    onActivated: layer.host.choose(0)
                }
            }
        }
    }
}
