import QtQuick
import Tavelin.Kit
import Tavelin.Helpdesk

// An outlined text field of the support pages: its label above, a hint while
// empty, its check's message under it. Input stops at `maxLength` UTF-16
// units; a paste past it is cut there. A multi-line field grows from
// `minLines` to `maxLines` and then scrolls.
FocusScope {
    id: root
    property string label
    property string hint
    property string error
    property int maxLength: 1000
    property bool multiline: false
    property int minLines: 1
    property int maxLines: 1
    readonly property string text: multiline ? area.text : line.text
    readonly property var editor: multiline ? area : line
    signal accepted()

    function clear() {
        if (multiline) area.clear(); else line.clear()
    }

    implicitWidth: 320
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.EditableText
    Accessible.name: label

    Column {
        id: column
        width: parent.width
        spacing: 6
        Text {
            objectName: "fieldLabel"
            visible: root.label !== ""
            textFormat: Text.PlainText
            text: root.label
            color: root.error !== "" ? AppTheme.scheme.error : AppTheme.scheme.onSurfaceVariant
            font: AppTheme.textFont(13, 500)
        }
        Rectangle {
            id: box
            width: parent.width
            readonly property real lineHeight: metrics.height
            height: root.multiline
                    ? Math.min(root.maxLines, Math.max(root.minLines, area.lineCount)) * lineHeight + 24
                    : lineHeight + 24
            radius: 4
            color: "transparent"
            opacity: root.enabled ? 1 : 0.6
            border.width: root.editor.activeFocus ? 2 : 1
            border.color: root.error !== "" ? AppTheme.scheme.error
                        : root.editor.activeFocus ? AppTheme.scheme.primary : AppTheme.scheme.outline

            FontMetrics { id: metrics; font: AppTheme.textFont(15) }

            TextInput {
                id: line
                objectName: "fieldInput"
                visible: !root.multiline
                focus: !root.multiline
                anchors.fill: parent
                anchors.margins: 12
                verticalAlignment: TextInput.AlignVCenter
                maximumLength: root.maxLength
                color: AppTheme.scheme.onSurface
                selectionColor: AppTheme.scheme.primary
                font: metrics.font
                clip: true
                onAccepted: root.accepted()
            }
            Flickable {
                id: flick
                visible: root.multiline
                anchors.fill: parent
                anchors.margins: 12
                contentWidth: width
                contentHeight: area.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                function ensureVisible(r) {
                    if (contentY >= r.y) contentY = r.y
                    else if (contentY + height <= r.y + r.height) contentY = r.y + r.height - height
                }
                TextEdit {
                    id: area
                    objectName: "fieldArea"
                    focus: root.multiline
                    width: flick.width
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    color: AppTheme.scheme.onSurface
                    selectionColor: AppTheme.scheme.primary
                    font: metrics.font
                    onCursorRectangleChanged: flick.ensureVisible(cursorRectangle)
                    // A paste takes only what still fits, before it is laid out.
                    Keys.onPressed: (event) => {
                        if (!event.matches(StandardKey.Paste))
                            return
                        event.accepted = true
                        const selected = selectionEnd - selectionStart
                        const room = root.maxLength - length + selected
                        if (selected > 0)
                            remove(selectionStart, selectionEnd)
                        insert(cursorPosition, LimitedClipboard.textUpTo(room))
                    }
                    onTextChanged: if (length > root.maxLength) remove(root.maxLength, length)
                }
            }
            Text {
                objectName: "fieldHint"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                visible: root.text.length === 0
                textFormat: Text.PlainText
                text: root.hint
                color: AppTheme.scheme.onSurfaceVariant
                opacity: 0.7
                font: metrics.font
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "fieldError"
            visible: root.error !== ""
            width: parent.width
            textFormat: Text.PlainText
            text: root.error
            color: AppTheme.scheme.error
            font: AppTheme.textFont(12)
            wrapMode: Text.Wrap
        }
    }
}
