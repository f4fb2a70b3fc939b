import QtQuick
import Tavelin.Kit

Rectangle {
    property real cornerRadius: 6
    radius: cornerRadius
    color: AppTheme.colors.surfaceRaised
}
