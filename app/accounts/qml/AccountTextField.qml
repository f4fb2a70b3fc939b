import QtQuick
import Tavelin.Kit

// A labelled text field of the account form: the label above, an icon
// before the text, a hint while it is empty, a show/hide toggle for hidden
// text and, after a refused submit, the reason under it. It checks nothing
// while the user types.
FocusScope {
    id: root
    property string label
    property string icon
    property string hint
    // The text as the screen holds it; the field follows it when it changes
    // from outside (an account put into the form, the form cleared).
    property string value
    property bool obscure: false
    property bool multiline: false
    property string errorText
    property int inputMethodHints: Qt.ImhNone
    property bool submitOnEnter: false
    readonly property alias text: input.text
    readonly property bool revealed: revealToggle.checked
    signal edited(string text)
    signal submitted()

    implicitWidth: 320
    implicitHeight: column.implicitHeight
    activeFocusOnTab: false

    onValueChanged: {
        if (input.text !== value) {
            input.text = value
            input.cursorPosition = input.text.length
        }
    }
    Component.onCompleted: input.text = value

    Column {
        id: column
        width: parent.width
        spacing: 6

        Text {
            objectName: "fieldLabel"
            width: parent.width
            textFormat: Text.PlainText
            text: root.label
            color: root.errorText.length > 0 ? AppTheme.scheme.error : AppTheme.components.textField.labelColor
            font: AppTheme.font("labelLarge")
            elide: Text.ElideRight
        }
        Rectangle {
            id: box
            objectName: "fieldBox"
            width: parent.width
            height: Math.max(48, input.contentHeight + 2 * AppTheme.components.textField.verticalPadding)
            radius: AppTheme.components.textField.radius
            color: AppTheme.components.textField.fill
            opacity: root.enabled ? 1 : 0.6
            border.width: input.activeFocus ? AppTheme.components.textField.focusedBorderWidth : AppTheme.components.textField.borderWidth
            border.color: root.errorText.length > 0 ? AppTheme.components.textField.errorBorder
                        : !root.enabled ? AppTheme.components.textField.disabledBorder
                        : input.activeFocus ? AppTheme.components.textField.focusedBorder
                        : AppTheme.components.textField.border

            AppIcon {
                id: leading
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: root.icon
                size: 20
                color: input.activeFocus ? AppTheme.scheme.primary : AppTheme.scheme.onSurfaceVariant
            }
            TextInput {
                id: input
                objectName: "fieldInput"
                anchors.left: leading.right
                anchors.leftMargin: 10
                anchors.right: revealToggle.visible ? revealToggle.left : parent.right
                anchors.rightMargin: revealToggle.visible ? 4 : AppTheme.components.textField.horizontalPadding
                anchors.verticalCenter: parent.verticalCenter
                focus: true
                activeFocusOnTab: true
                enabled: root.enabled
                clip: true
                color: AppTheme.scheme.onSurface
                selectionColor: Qt.rgba(AppTheme.scheme.primary.r, AppTheme.scheme.primary.g, AppTheme.scheme.primary.b, 0.4)
                selectedTextColor: AppTheme.scheme.onSurface
                font: AppTheme.font("bodyLarge")
                echoMode: root.obscure && !revealToggle.checked ? TextInput.Password : TextInput.Normal
                inputMethodHints: root.inputMethodHints
                wrapMode: root.multiline ? TextInput.WrapAnywhere : TextInput.NoWrap
                // A pasted address may be long: at most three lines are shown.
                height: root.multiline ? Math.min(contentHeight, 3 * fontMetrics.height) : contentHeight
                Accessible.name: root.label
                onTextEdited: root.edited(text)
                Keys.onReturnPressed: (event) => { if (root.submitOnEnter) { root.submitted(); event.accepted = true } else event.accepted = false }
                Keys.onEnterPressed: (event) => { if (root.submitOnEnter) { root.submitted(); event.accepted = true } else event.accepted = false }

                FontMetrics {
                    id: fontMetrics
                    font: input.font
                }
                Text {
                    objectName: "fieldHint"
                    anchors.fill: parent
                    visible: input.text.length === 0 && root.hint.length > 0
                    textFormat: Text.PlainText
                    text: root.hint
                    color: AppTheme.colors.textMuted
                    font: AppTheme.font("bodyLarge")
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
            ActivatableSurface {
                id: revealToggle
                objectName: "revealToggle"
                property bool checked: false
                visible: root.obscure
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 40
                implicitHeight: 40
                enabled: root.enabled
                Accessible.name: checked ? Tr.t("button_hide_password") : Tr.t("button_show_password")
                onActivated: checked = !checked
                background: Rectangle {
                    radius: width / 2
                    color: revealToggle.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
                    FocusRing { target: revealToggle; targetRadius: width / 2 }
                }
                contentItem: AppIcon {
                    name: revealToggle.checked ? "visibility_off" : "visibility"
                    size: 20
                    color: AppTheme.scheme.onSurfaceVariant
                }
                AppToolTip {
                    visible: revealToggle.highlighted
                    text: revealToggle.Accessible.name
                }
            }
        }
        Text {
            objectName: "fieldError"
            visible: root.errorText.length > 0
            width: parent.width
            textFormat: Text.PlainText
            text: root.errorText
            color: AppTheme.scheme.error
            font: AppTheme.font("bodySmall")
            wrapMode: Text.Wrap
        }
    }
}
