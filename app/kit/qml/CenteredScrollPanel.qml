import QtQuick
import QtQuick.Templates as T

// A page's main column: centred, at most maxWidth wide, in the vertical
// middle while it fits and scrolling when the window is too low.
Flickable {
    id: root
    default property alias content: column.data
    property real maxWidth: Infinity
    property real leftPadding: 0
    property real rightPadding: 0
    property real topPadding: 0
    property real bottomPadding: 0

    readonly property real availableHeight: Math.max(0, height - topPadding - bottomPadding)
    contentWidth: width
    contentHeight: Math.max(column.implicitHeight, availableHeight) + topPadding + bottomPadding
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    T.ScrollBar.vertical: DesktopScrollBar {}

    Column {
        id: column
        objectName: "panelColumn"
        width: Math.min(root.maxWidth, Math.max(0, root.width - root.leftPadding - root.rightPadding))
        x: root.leftPadding + (root.width - root.leftPadding - root.rightPadding - width) / 2
        y: root.topPadding + Math.max(0, (root.availableHeight - implicitHeight) / 2)
    }
}
