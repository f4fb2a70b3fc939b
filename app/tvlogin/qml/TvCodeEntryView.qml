import QtQuick
import QtQuick.Templates as T
import Tavelin.Kit
import Tavelin.TvLogin

// Typing the TV's code: the field keeps capitals and digits, at most eight,
// with a dash after the fourth; Enter or the button submits it. The camera
// is offered below while the page offers scanning.
CenteredScrollPanel {
    id: root
    property var screen: null
    readonly property string errorKey: screen ? screen.errorKey : ""
    readonly property alias fieldText: field.text

    maxWidth: 440
    leftPadding: 24
    rightPadding: 24
    topPadding: 32
    bottomPadding: 32

    function submitTvCode() {
        const typed = field.text.trim()
        if (typed.length === 0 || !root.screen)
            return
        field.focus = false
        root.forceActiveFocus()
        root.screen.submit(typed)
    }

    // The field starts empty whenever the step comes back to typing.
    property int visit: screen ? screen.entryVisit : 0
    onVisitChanged: field.text = ""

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
            objectName: "entryHint"
            width: parent.width
            textFormat: Text.PlainText
            text: Tr.t("tv_login_approve_entry_hint")
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            color: AppTheme.colors.textSecondary
            font: AppTheme.font("bodyLarge")
        }
        Column {
            width: parent.width
            spacing: 6

            Rectangle {
                objectName: "codeField"
                width: parent.width
                height: 64
                radius: 6
                color: AppTheme.components.textField.fill
                border.width: field.activeFocus ? 2 : 1
                border.color: root.errorKey.length > 0 ? AppTheme.scheme.error
                            : field.activeFocus ? AppTheme.colors.accent : AppTheme.components.textField.border

                Text {
                    objectName: "codeHint"
                    anchors.centerIn: parent
                    visible: field.text.length === 0
                    textFormat: Text.PlainText
                    text: "XXXX-XXXX"
                    color: AppTheme.colors.textMuted
                    font: AppTheme.textFont(26, 700, 4)
                }
                T.TextField {
                    id: field
                    objectName: "fieldInput"
                    anchors.fill: parent
                    horizontalAlignment: TextInput.AlignHCenter
                    verticalAlignment: TextInput.AlignVCenter
                    color: AppTheme.colors.textPrimary
                    selectionColor: AppTheme.colors.accent
                    selectedTextColor: AppTheme.colors.onAccent
                    font: AppTheme.textFont(26, 700, 4)
                    inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                    selectByMouse: true
                    background: null
                    focus: true
                    Accessible.name: Tr.t("tv_login_approve_entry_hint")
                    onTextEdited: {
                        const formatted = root.screen ? root.screen.formatCodeInput(text) : text
                        if (formatted !== text)
                            text = formatted
                        deselect()
                        cursorPosition = text.length
                    }
                    onAccepted: root.submitTvCode()
                }
            }
            Text {
                objectName: "codeError"
                width: parent.width
                visible: root.errorKey.length > 0
                textFormat: Text.PlainText
                text: root.errorKey.length > 0 ? Tr.t(root.errorKey) : ""
                wrapMode: Text.WordWrap
                color: AppTheme.scheme.error
                font: AppTheme.font("bodySmall")
            }
        }
        AppButton {
            objectName: "continueButton"
            width: parent.width
            primary: true
            label: Tr.t("tv_login_approve_continue")
            onActivated: root.submitTvCode()
        }
        TvCodeOrDivider {
            objectName: "scanDivider"
            width: parent.width
            visible: root.screen !== null && root.screen.scanOffered
        }
        AppButton {
            objectName: "scanButton"
            width: parent.width
            visible: root.screen !== null && root.screen.scanOffered
            icon: "qr_code_scanner"
            label: Tr.t("tv_login_approve_scan_button")
            onActivated: if (root.screen) root.screen.startScanning()
        }
    }
}
