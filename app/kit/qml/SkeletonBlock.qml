import QtQuick
import Tavelin

Rectangle {
    property real cornerRadius: 6
    radius: cornerRadius
    color: AppTheme.colors.surfaceRaised
}
