import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Tavelin.Kit

// The search bar of a content tab: one field with a search icon, a clear
// button while it holds text, and the recent terms behind a history button.
Rectangle {
    id: root
    property string hint
    property string text
    property var recentTerms: []
    property string recentLabel
    property string recentClearLabel
    property string clearLabel
    readonly property alias field: input
    signal edited(string text)
    signal submitted()
    signal cleared()
    signal pickedRecent(string term)
    signal clearedRecent()
    signal fieldFocusChanged(bool focused)

    implicitHeight: 64
    color: AppTheme.colors.background

    // The model's text comes back in when it changes from elsewhere (clear,
    // a recent term); while the user types the two already agree.
    onTextChanged: if (input.text !== text) { input.text = text; input.cursorPosition = text.length }

    T.TextField {
        id: input
        objectName: "searchInput"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: 44
        leftPadding: 44
        rightPadding: trailing.width + 12
        verticalAlignment: TextInput.AlignVCenter
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(15)
        selectByMouse: true
        inputMethodHints: Qt.ImhNoPredictiveText
        EnterKey.type: Qt.EnterKeySearch
        cursorDelegate: Rectangle {
            width: 2
            color: AppTheme.colors.accent
            visible: input.activeFocus && input.cursorVisible
        }
        background: Rectangle {
            radius: 6
            color: AppTheme.components.textField.fill
            border.width: input.activeFocus ? 1 : 0
            border.color: AppTheme.colors.accent
        }
        onTextEdited: root.edited(text)
        onAccepted: root.submitted()
        onActiveFocusChanged: root.fieldFocusChanged(activeFocus)

        AppIcon {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 20
            color: AppTheme.colors.textMuted
        }
        Text {
            objectName: "searchHint"
            anchors.left: parent.left
            anchors.leftMargin: input.leftPadding
            anchors.verticalCenter: parent.verticalCenter
            visible: input.text.length === 0
            textFormat: Text.PlainText
            text: root.hint
            color: AppTheme.colors.textMuted
            font: AppTheme.textFont(15)
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            ActivatableSurface {
                id: recentButton
                objectName: "recentButton"
                visible: root.recentTerms.length > 0
                implicitWidth: 32
                implicitHeight: 32
                focusPolicy: Qt.NoFocus
                Accessible.name: root.recentLabel
                ToolTip.visible: hovered && !recentMenu.visible
                ToolTip.text: root.recentLabel
                onActivated: recentMenu.open()
                background: Rectangle { radius: 16; color: recentButton.hovered ? AppTheme.colors.surfaceRaised : "transparent" }
                contentItem: AppIcon { name: "history"; size: 18; color: AppTheme.colors.textMuted }
                PopupMenu {
                    id: recentMenu
                    objectName: "recentMenu"
                    x: recentButton.width - width
                    dividerBeforeLast: true
                    entries: root.recentTerms.map(term => ({ value: term, label: term }))
                                 .concat([{ value: "", label: root.recentClearLabel }])
                    onChosen: (value) => value.length > 0 ? root.pickedRecent(value) : root.clearedRecent()
                }
            }
            ActivatableSurface {
                id: clearButton
                objectName: "clearButton"
                visible: input.text.length > 0
                implicitWidth: 32
                implicitHeight: 32
                focusPolicy: Qt.NoFocus
                Accessible.name: root.clearLabel
                onActivated: root.cleared()
                background: Rectangle { radius: 16; color: clearButton.hovered ? AppTheme.colors.surfaceRaised : "transparent" }
                contentItem: AppIcon { name: "close"; size: 18; color: AppTheme.colors.textMuted }
            }
        }
    }
}
