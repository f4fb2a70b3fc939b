import QtQuick
import Tavelin.Kit

// A Material Design icon by its ligature name ("refresh", "live_tv").
Text {
    property string name
    property real size: 24
    textFormat: Text.PlainText
    text: name
    font.family: AppTheme.iconFontFamily
    font.pixelSize: Math.round(size)
    scale: size / Math.max(1, Math.round(size))
    color: AppTheme.colors.textPrimary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
    Accessible.ignored: true
}
