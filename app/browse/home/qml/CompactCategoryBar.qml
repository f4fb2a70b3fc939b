import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The compact tab's chip row: the sort menu when there is a choice, the
// favourites and watch-later filters, "all", then every visible category.
Item {
    id: root
    property var tab: null
    implicitHeight: 50

    ListView {
        id: bar
        objectName: "compactCategoryBar"
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.tab ? root.tab.categoryEntries : null
        header: Row {
            height: bar.height
            spacing: 8
            rightPadding: 8
            SortMenuButton {
                objectName: "compactSortButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.tab !== null && root.tab.sortOrders.length >= 2
                current: root.tab ? root.tab.sortOrder : 0
                allowed: root.tab ? root.tab.sortOrders : []
                onSelected: (order) => root.tab.setSortOrder(order)
            }
            Repeater {
                model: root.tab ? root.tab.fixedEntries : null
                RailChip {
                    required property int index
                    required property string labelKey
                    required property string kind
                    required icon
                    required selected
                    objectName: "compactChipFixed-" + kind
                    // The compact tab has its own continue-watching row.
                    visible: kind !== "continueWatching"
                    anchors.verticalCenter: parent.verticalCenter
                    label: Tr.t(labelKey)
                    onActivated: root.tab.activateFixedEntry(index)
                }
            }
        }
        delegate: Item {
            id: cell
            required property int index
            required property string labelKey
            required property string name
            required property bool selected
            width: chip.implicitWidth
            height: bar.height
            RailChip {
                id: chip
                objectName: "compactChipCategory-" + cell.index
                anchors.verticalCenter: parent.verticalCenter
                label: cell.labelKey.length > 0 ? Tr.t(cell.labelKey) : cell.name
                selected: cell.selected
                onActivated: root.tab.activateCategoryEntry(cell.index)
            }
        }
    }
}
