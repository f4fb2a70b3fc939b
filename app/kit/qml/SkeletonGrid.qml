import QtQuick

// Placeholder posters while content loads: 18 blocks at 2 : 3 under a shimmer.
ShimmerEffect {
    id: root
    property int columnCount: 6
    readonly property real cellWidth: Math.max(0, (width - 48 - 16 * (columnCount - 1)) / columnCount)

    Grid {
        objectName: "skeletonGrid"
        x: 24
        y: 24
        columns: root.columnCount
        spacing: 16
        Repeater {
            model: 18
            SkeletonBlock {
                width: root.cellWidth
                height: root.cellWidth * 3 / 2
            }
        }
    }
}
