import QtQuick
import Tavelin.Kit

// A line of an account page: body text, or in the error colour a failure's
// message. Shows nothing (and takes no room) without a text.
Text {
    id: root
    property bool error: false
    property int size: 14
    width: parent ? parent.width : implicitWidth
    visible: text.length > 0
    textFormat: Text.PlainText
    color: error ? AppTheme.scheme.error : AppTheme.colors.textSecondary
    font: AppTheme.textFont(size)
    lineHeight: 1.35
    wrapMode: Text.Wrap
}
