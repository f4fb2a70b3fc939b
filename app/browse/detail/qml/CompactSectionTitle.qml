import QtQuick
import Tavelin.Kit

// A section title of the compact detail page.
Text {
    width: parent ? parent.width : 0
    textFormat: Text.PlainText
    color: AppTheme.colors.textPrimary
    font: AppTheme.textFont(18, 700)
}
