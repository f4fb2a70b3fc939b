import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// What a content tab shows while its content loads: a placeholder rail and
// 18 placeholder posters, laid out as the loaded tab will be.
Item {
    id: root
    readonly property int panelWidth: BrowseLayout.sidePanelWidth(width)

    ShimmerEffect {
        objectName: "skeletonPanel"
        visible: root.panelWidth > 0
        width: root.panelWidth
        height: parent.height
        Column {
            x: 16
            y: 24
            spacing: 12
            Repeater {
                model: 9
                SkeletonBlock {
                    width: root.panelWidth - 32
                    height: 20
                }
            }
        }
    }
    SkeletonGrid {
        objectName: "skeletonGrid"
        x: root.panelWidth
        width: parent.width - root.panelWidth
        height: parent.height
        columnCount: BrowseLayout.posterColumns(width - 48)
    }
}
