import QtQuick
import QtQuick.Controls
import Tavelin.Kit
import Tavelin.Browse

// One content tab of the compact home, as one scrolling page: the brand,
// the spotlight (films and series, while nothing is being watched), the
// continue-watching row, the category bar and a grid of three columns.
Item {
    id: root
    // The tab's ContentTabModel and its CompactHomeTab.
    property var tab: null
    property var compact: null
    readonly property bool isLive: tab !== null && tab.contentType === "live"
    readonly property string placeholderIcon: isLive ? "live_tv" : (tab && tab.contentType === "series" ? "tv" : "movie")
    readonly property bool loaded: compact !== null && compact.loaded
    readonly property real tileAspect: isLive ? 1 : 2 / 3

    EmptyStateView {
        objectName: "compactNoContent"
        anchors.fill: parent
        visible: !root.loaded
        title: Tr.t("home_no_content")
        icon: "inbox"
    }

    GridView {
        id: grid
        objectName: "compactGrid"
        anchors.fill: parent
        visible: root.loaded
        model: root.loaded ? root.tab.tiles : null
        // Each cell holds its tile and the 12 px gap after it.
        leftMargin: 16
        rightMargin: 4
        bottomMargin: 16
        cellWidth: Math.max(1, (width - 32 + 12) / 3)
        cellHeight: (cellWidth - 12) / root.tileAspect + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        ScrollBar.vertical: DesktopScrollBar {}
        header: Column {
            width: grid.width - 32
            bottomPadding: 12
            // The spotlight and the row come and go: start again from the top.
            onHeightChanged: grid.positionViewAtBeginning()
            BrandMark {
                objectName: "compactBrand"
                height: 64
                iconSize: 36
                titleSize: 20
            }
            HeroCarousel {
                objectName: "compactHero"
                x: -16
                width: grid.width
                items: root.compact ? root.compact.heroSlides : []
                onSelected: (slide, index) => root.compact.openHero(index)
            }
            CompactContinueWatchingRow {
                objectName: "compactContinue"
                width: parent.width
                items: root.compact ? root.compact.continueWatching : []
                placeholderIcon: root.placeholderIcon
                onSelected: (index) => root.compact.openContinueWatching(index)
            }
            CompactCategoryBar {
                objectName: "compactCategories"
                width: parent.width
                visible: root.compact !== null && root.compact.showsCategoryBar
                height: visible ? implicitHeight : 0
                tab: root.tab
            }
            Text {
                objectName: "compactGridEmpty"
                visible: root.tab !== null && root.tab.tileCount === 0
                width: parent.width
                height: visible ? 120 : 0
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                text: Tr.t("home_no_content")
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(14, 500)
            }
        }
        delegate: root.isLive ? logoTile : posterTile
    }

    Component {
        id: posterTile
        PosterTile {
            required property int index
            required title
            required imageUrl
            objectName: "compactTile-" + index
            width: grid.cellWidth - 12
            height: grid.cellHeight - 12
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
            objectName: "compactTile-" + index
            width: grid.cellWidth - 12
            height: grid.cellHeight - 12
            logoUrl: imageUrl
            onActivated: root.tab.openTile(index)
        }
    }
}
