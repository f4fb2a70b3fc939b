import QtQuick

// A padded grid of items of one aspect ratio (width / height), built on demand.
GridView {
    id: root
    property int columnCount: 6
    property real itemAspectRatio: 2 / 3
    property Component itemDelegate

    leftMargin: 24
    rightMargin: 24
    topMargin: 24
    bottomMargin: 24
    cellWidth: Math.max(1, (width - 48 + 16) / columnCount)
    cellHeight: (cellWidth - 16) / itemAspectRatio + 16
    clip: true
    delegate: Item {
        id: cell
        required property int index
        required property var modelData
        width: root.cellWidth
        height: root.cellHeight
        Loader {
            width: root.cellWidth - 16
            height: root.cellHeight - 16
            sourceComponent: root.itemDelegate
            property int index: cell.index
            property var modelData: cell.modelData
        }
    }
}
