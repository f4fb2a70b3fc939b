import QtQuick
import Tavelin.Kit

// The message dialog of every screen: a title and a text, given as message
// keys (the text with its placeholders), and its buttons in a row at the
// right, by default one "OK". Each button closes the dialog with its value.
FocusScope {
    id: dialog
    property int dialogId
    property string titleKey
    property string messageKey
    property var messageArgs: ({})
    // {labelKey, value, style}: style "text", "danger" (a text button in the
    // error colour) or "filled"; the last one takes the focus.
    property var buttons: [{ value: true, style: "filled" }]
    // The last button has the keyboard: Enter answers with it.
    focus: true

    implicitWidth: 440
    implicitHeight: content.implicitHeight + 48

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: AppTheme.scheme.surfaceContainerHigh
        border.width: 1
        border.color: AppTheme.colors.border
    }
    Column {
        id: content
        x: 24
        y: 24
        width: parent.width - 48
        Text {
            objectName: "dialogTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: Tr.t(dialog.titleKey)
            color: AppTheme.scheme.onSurface
            font: AppTheme.font("headlineSmall")
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 12 }
        Text {
            objectName: "dialogText"
            width: parent.width
            textFormat: Text.PlainText
            text: Tr.t(dialog.messageKey, dialog.messageArgs)
            color: AppTheme.scheme.onSurfaceVariant
            font: AppTheme.font("bodyMedium")
            lineHeight: 1.3
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 24 }
        // The buttons in a row at the right; stacked in their order, still at
        // the right, when the row does not fit.
        Grid {
            id: actions
            property real rowWidth: 0
            readonly property bool stacked: rowWidth > parent.width
            anchors.right: parent.right
            columns: stacked ? 1 : Math.max(1, dialog.buttons.length)
            spacing: 8
            horizontalItemAlignment: Grid.AlignRight

            function measure() {
                let width = 0
                for (let i = 0; i < actionButtons.count; ++i) {
                    const item = actionButtons.itemAt(i)
                    if (item)
                        width += item.implicitWidth
                }
                rowWidth = width + spacing * Math.max(0, actionButtons.count - 1)
            }

            Repeater {
                id: actionButtons
                model: dialog.buttons
                onItemAdded: actions.measure()
                ActivatableSurface {
                    id: button
                    required property var modelData
                    required property int index
                    readonly property bool filled: modelData.style === "filled"
                    readonly property color ink: filled ? AppTheme.scheme.onPrimary
                                               : modelData.style === "danger" ? AppTheme.scheme.error : AppTheme.scheme.primary
                    objectName: "dialogButton-" + (modelData.labelKey || "button_ok")
                    focus: index === dialog.buttons.length - 1
                    leftPadding: filled ? 20 : 12
                    rightPadding: filled ? 20 : 12
                    topPadding: 12
                    bottomPadding: 12
                    Accessible.name: buttonText.text
                    onImplicitWidthChanged: actions.measure()
                    background: Rectangle {
                        radius: 8
                        color: button.filled ? AppTheme.scheme.primary
                                             : button.highlighted ? AppTheme.scheme.surfaceContainerHighest : "transparent"
                        opacity: button.filled && button.highlighted ? 0.88 : 1
                        FocusRing { target: button; targetRadius: 8 }
                    }
                    contentItem: Text {
                        id: buttonText
                        textFormat: Text.PlainText
                        text: button.modelData.labelKey ? Tr.t(button.modelData.labelKey) : Tr.t("button_ok")
                        color: button.ink
                        font: AppTheme.font("labelLarge")
                    }
                    onActivated: DialogService.close(dialog.dialogId, button.modelData.value)
                }
            }
        }
    }
}
