import QtQuick
import Tavelin.Browse

// One content tab: the category rail (a side panel from 900 px, a chip strip
// below) beside or above the searchable grid of the tab's items.
Item {
    id: root
    property var tab: null
    readonly property bool isLive: tab !== null && tab.contentType === "live"
    readonly property int panelWidth: BrowseLayout.sidePanelWidth(width)

    RailSidePanel {
        id: sidePanel
        objectName: "railSidePanel"
        visible: root.panelWidth > 0
        width: root.panelWidth
        height: parent.height
        tab: visible ? root.tab : null
    }
    RailChipStrip {
        id: chipStrip
        objectName: "railChipStrip"
        visible: root.panelWidth === 0
        width: visible ? parent.width : 0
        height: visible ? 52 : 0
        tab: visible ? root.tab : null
    }
    SearchableContentGrid {
        objectName: "searchableGrid"
        x: root.panelWidth
        y: chipStrip.height
        width: parent.width - root.panelWidth
        height: parent.height - chipStrip.height
        tab: root.tab
        tileKind: root.isLive ? "logo" : "poster"
        tileAspect: root.isLive ? 1 : 2 / 3
        placeholderIcon: root.tab && root.tab.contentType === "series" ? "tv" : "movie"
        emptyTextKey: "home_no_content"
    }
}
