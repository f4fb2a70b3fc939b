import QtQuick
import QtQuick.Templates as T
import Tavelin.Kit
import Tavelin.SignIn

// A field of the sign-in cards: a filled, outlined box (accent outline while
// focused) with a leading icon and a label that floats up once the field is
// focused or holds text, and the field's error under it. The keyboard's
// submit (Enter) runs the submit action; with the input action "next" it
// also moves on to the next field. A password field hides its text behind
// a show/hide button. A disabled field takes no input.
FocusScope {
    id: root
    property alias text: input.text
    property string label
    property string icon
    // The message key of the error shown under the field; empty for none.
    property string error
    property bool password: false
    // "text" or "email".
    property string keyboardType: "text"
    // What the platform's password autofill may know the field as; this
    // desktop platform has no autofill to tell.
    property var autofillHints: []
    // "next" or "done"; without one it is "done" when there is a submit action.
    property string inputAction: ""
    property var submitAction: null
    // Shown in the empty field while it has the focus.
    property string hint
    readonly property string effectiveInputAction: inputAction.length > 0 ? inputAction : (submitAction ? "done" : "next")
    readonly property bool obscured: password && toggle.obscured
    readonly property bool floating: input.activeFocus || input.text.length > 0
    readonly property alias input: input

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: box.height + (errorText.visible ? errorText.implicitHeight + 6 : 0)
    Accessible.role: Accessible.EditableText
    Accessible.name: label

    function submitFromKeyboard() {
        if (!root.enabled)
            return
        if (root.submitAction)
            root.submitAction()
        if (root.effectiveInputAction === "next") {
            const next = input.nextItemInFocusChain(true)
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    Rectangle {
        id: box
        objectName: "fieldBox"
        width: parent.width
        height: 56
        radius: 6
        color: AppTheme.components.textField.fill
        opacity: root.enabled ? 1 : 0.6
        border.width: input.activeFocus ? 2 : 1
        border.color: root.error.length > 0 ? AppTheme.scheme.error
                    : input.activeFocus ? AppTheme.colors.accent : AppTheme.components.textField.border
        Behavior on border.color { ColorAnimation { duration: 140 } }

        AppIcon {
            id: leading
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 20
            color: input.activeFocus ? AppTheme.colors.accent : AppTheme.colors.textSecondary
        }
        Text {
            id: floatingLabel
            objectName: "fieldLabel"
            x: input.leftPadding
            y: root.floating ? 7 : (parent.height - height) / 2
            width: input.width - input.leftPadding - input.rightPadding
            textFormat: Text.PlainText
            text: root.label
            elide: Text.ElideRight
            color: root.error.length > 0 ? AppTheme.scheme.error
                 : input.activeFocus ? AppTheme.colors.accent : AppTheme.colors.textSecondary
            font: AppTheme.textFont(15)
            scale: root.floating ? 0.8 : 1
            transformOrigin: Item.TopLeft
            Behavior on y { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
            Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        }
        Text {
            objectName: "fieldHint"
            visible: root.hint.length > 0 && input.activeFocus && input.text.length === 0
            x: input.leftPadding
            y: input.topPadding + (input.height - input.topPadding - input.bottomPadding - height) / 2
            textFormat: Text.PlainText
            text: root.hint
            color: AppTheme.colors.textMuted
            font: AppTheme.textFont(15)
        }
        T.TextField {
            id: input
            objectName: "fieldInput"
            anchors.fill: parent
            leftPadding: 44
            rightPadding: root.password ? 48 : 12
            topPadding: 24
            bottomPadding: 8
            focus: true
            color: AppTheme.colors.textPrimary
            selectionColor: AppTheme.colors.accent
            selectedTextColor: AppTheme.colors.onAccent
            font: AppTheme.textFont(15)
            verticalAlignment: TextInput.AlignVCenter
            echoMode: root.obscured ? TextInput.Password : TextInput.Normal
            // No corrections or suggestions in addresses and passwords.
            inputMethodHints: (root.keyboardType === "email" ? (Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText) : Qt.ImhNone)
                              | (root.password ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhHiddenText) : Qt.ImhNone)
            selectByMouse: true
            background: null
            Accessible.name: root.label
            Keys.onReturnPressed: (event) => { event.accepted = true; root.submitFromKeyboard() }
            Keys.onEnterPressed: (event) => { event.accepted = true; root.submitFromKeyboard() }
        }
        PasswordVisibilityToggle {
            id: toggle
            objectName: "passwordToggle"
            visible: root.password
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        id: errorText
        objectName: "fieldError"
        visible: root.error.length > 0
        anchors.top: box.bottom
        anchors.topMargin: 6
        x: 12
        width: parent.width - 24
        textFormat: Text.PlainText
        text: root.error.length > 0 ? Tr.t(root.error) : ""
        color: AppTheme.scheme.error
        font: AppTheme.textFont(12)
        wrapMode: Text.Wrap
    }
}
