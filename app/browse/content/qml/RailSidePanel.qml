import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The category rail as a side panel: the filter entries, a divider, then
// "all" and the categories. Rows are built as they scroll into view, so
// hundreds of categories cost no more than ten.
Rectangle {
    id: root
    property var tab: null
    color: AppTheme.colors.surface

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: AppTheme.colors.border
    }

    ListView {
        id: list
        objectName: "railList"
        anchors.fill: parent
        anchors.rightMargin: 1
        topMargin: 12
        bottomMargin: 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.tab ? root.tab.categoryEntries : null
        header: Column {
            width: list.width
            Repeater {
                model: root.tab ? root.tab.fixedEntries : null
                RailItem {
                    required property int index
                    required property string labelKey
                    required icon
                    required selected
                    objectName: "railFixed-" + index
                    width: list.width
                    label: Tr.t(labelKey)
                    onActivated: root.tab.activateFixedEntry(index)
                }
            }
            Item {
                objectName: "railDivider"
                width: list.width
                height: 17
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    width: parent.width - 32
                    height: 1
                    color: AppTheme.colors.border
                }
            }
        }
        delegate: RailItem {
            required property int index
            required property string labelKey
            required property string name
            required selected
            objectName: "railCategory-" + index
            width: list.width
            label: labelKey.length > 0 ? Tr.t(labelKey) : name
            onActivated: root.tab.activateCategoryEntry(index)
        }
    }
}
