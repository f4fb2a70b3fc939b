import QtQuick
import Tavelin.Kit

// The frame of the player's bottom sheets: rounded top corners, at most as
// wide as a phone's sheet on a wide window, above the bottom edge.
FocusScope {
    id: root
    default property alias content: column.data
    // The area the sheet is shown in.
    property real hostWidth: 1280
    property real hostHeight: 720
    property real maxWidth: 640
    property color color: AppTheme.colors.surfaceRaised
    readonly property real contentWidth: width - 48
    // The most the content may take: the sheet stays clear of the top.
    readonly property real availableHeight: hostHeight - 88

    width: Math.min(hostWidth, maxWidth)
    height: Math.min(column.implicitHeight, availableHeight) + 40
    clip: true

    // Clicks on the sheet do not reach what lies under it.
    MouseArea { anchors.fill: parent }

    Rectangle {
        // Only the top corners show rounded: the lower ones lie below the edge.
        anchors.fill: parent
        anchors.bottomMargin: -16
        radius: 16
        color: root.color
    }
    Column {
        id: column
        x: 24
        y: 24
        width: root.contentWidth
        spacing: 8
    }
}
