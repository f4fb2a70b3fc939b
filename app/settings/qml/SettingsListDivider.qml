import QtQuick
import Tavelin.Kit

// The line between two rows of the compact settings list.
Rectangle {
    width: parent ? parent.width : 0
    height: visible ? 1 : 0
    color: AppTheme.colors.border
}
