import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The grid of one content tab after the search: the sort header and, while
// searching, the result count above the tiles; the empty view alone when
// nothing is left. Tiles are made only for the rows in view.
Item {
    id: root
    property var tab: null
    // "poster" for films and series, "logo" for channels.
    property string tileKind: "poster"
    property string placeholderIcon: "movie"
    property real tileAspect: 2 / 3
    property string emptyTextKey: "home_no_content"
    readonly property string query: tab ? tab.query : ""
    readonly property int count: tab ? tab.tileCount : 0
    readonly property int columns: tileKind === "logo" ? BrowseLayout.channelColumns(width - 48) : BrowseLayout.posterColumns(width - 48)

    EmptyStateView {
        objectName: "gridEmpty"
        anchors.fill: parent
        visible: root.count === 0
        title: root.query.length > 0 ? Tr.t("search_no_results", { query: root.query }) : Tr.t(root.emptyTextKey)
        icon: root.query.length > 0 ? "search_off" : "inbox"
    }

    GridView {
        id: grid
        objectName: "contentGrid"
        anchors.fill: parent
        visible: root.count > 0
        model: root.tab ? root.tab.tiles : null
        // Each cell holds its tile and the 16 px gap after it, so the last
        // column's gap already fills 16 of the 24 px on the right; a pixel
        // less keeps rounding from dropping that column.
        leftMargin: 24
        rightMargin: 7
        bottomMargin: 24
        cellWidth: Math.max(1, (width - 48 + 16) / root.columns)
        cellHeight: (cellWidth - 16) / root.tileAspect + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        cacheBuffer: Math.round(cellHeight * 2)
        header: Column {
            width: grid.width - 48
            // The count line comes and goes with the query, which also gives
            // a new list: start again from the top, header included.
            onHeightChanged: grid.positionViewAtBeginning()
            Item {
                objectName: "sortHeader"
                width: parent.width
                height: sortButton.implicitHeight + 24
                SortMenuButton {
                    id: sortButton
                    objectName: "sortButton"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    visible: root.tab !== null && root.tab.sortOrders.length >= 2
                    current: root.tab ? root.tab.sortOrder : 0
                    allowed: root.tab ? root.tab.sortOrders : []
                    onSelected: (order) => root.tab.setSortOrder(order)
                }
            }
            Text {
                objectName: "resultCount"
                visible: root.query.length > 0
                width: parent.width
                topPadding: 12
                textFormat: Text.PlainText
                text: Tr.t("desktop_search_result_count", { n: String(root.count) })
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(14, 500)
            }
            Item { width: 1; height: 24 }
        }
        delegate: root.tileKind === "logo" ? logoTile : posterTile
    }

    Component {
        id: posterTile
        PosterCard {
            required property int index
            required title
            required imageUrl
            required progress
            objectName: "tile-" + index
            width: grid.cellWidth - 16
            height: grid.cellHeight - 16
            placeholderIcon: root.placeholderIcon
            onActivated: root.tab.openTile(index)
        }
    }
    Component {
        id: logoTile
        LogoTile {
            required property int index
            required title
            required property string imageUrl
            objectName: "tile-" + index
            width: grid.cellWidth - 16
            height: grid.cellHeight - 16
            logoUrl: imageUrl
            onActivated: root.tab.openTile(index)
        }
    }
}
