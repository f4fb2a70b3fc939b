import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The category rail as one scrolling row of chips, for narrow tab areas.
Item {
    id: root
    property var tab: null
    implicitHeight: 52

    ListView {
        id: strip
        objectName: "railStrip"
        anchors.fill: parent
        leftMargin: 24
        rightMargin: 24
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.tab ? root.tab.categoryEntries : null
        header: Row {
            height: strip.height
            spacing: 8
            rightPadding: 8
            Repeater {
                model: root.tab ? root.tab.fixedEntries : null
                RailChip {
                    required property int index
                    required property string labelKey
                    required icon
                    required selected
                    objectName: "chipFixed-" + index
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
            height: strip.height
            RailChip {
                id: chip
                objectName: "chipCategory-" + cell.index
                anchors.verticalCenter: parent.verticalCenter
                label: cell.labelKey.length > 0 ? Tr.t(cell.labelKey) : cell.name
                selected: cell.selected
                onActivated: root.tab.activateCategoryEntry(cell.index)
            }
        }
    }
}
