import QtQuick
import Tavelin.Kit

// One kind of results: its name and count, a way to all of them when the
// scope "all" shows only the first nine, and a grid of three columns.
Column {
    id: root
    property var section: ({})
    readonly property var tiles: section.tiles || []
    readonly property real cellWidth: (width - 24) / 3
    signal showAll()
    signal opened(int index)
    spacing: 8

    Item {
        width: parent.width
        height: 44
        Text {
            objectName: "searchSectionTitle"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: Tr.t(root.section.labelKey) + " (" + root.section.count + ")"
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(16, 600)
        }
        SearchTextButton {
            objectName: "searchShowAll"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.section.showAll === true
            label: Tr.t("search_show_all", { n: root.section.count })
            onActivated: root.showAll()
        }
    }
    Grid {
        columns: 3
        columnSpacing: 12
        rowSpacing: 12
        Repeater {
            model: root.tiles
            SearchResultTile {
                required property var modelData
                objectName: "searchTile-" + modelData.index
                width: root.cellWidth
                height: root.cellWidth / 0.65
                tile: modelData
                onActivated: root.opened(modelData.index)
            }
        }
    }
}
