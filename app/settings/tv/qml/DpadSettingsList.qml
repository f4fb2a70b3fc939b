import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The settings list of the remote-control layout, at most 640 px wide: the
// title, then the rows, the arrows moving between them by their neighbour
// table. The first row has the focus when the list opens.
FocusScope {
    id: root
    property alias model: rowsModel
    // The focused row's id; kept while the rows are rebuilt, so a changed
    // row keeps the focus where it was.
    property string focusedId: ""
    signal selected(string focusId)

    DpadSettingsListModel { id: rowsModel }

    function rowFor(id) {
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i)
            if (row && row.focusId === id) return row
        }
        return null
    }
    function move(down) {
        const next = rowFor(rowsModel.neighbour(focusedId, down))
        if (next) next.forceActiveFocus()
    }
    Keys.onUpPressed: move(false)
    Keys.onDownPressed: move(true)

    Column {
        id: column
        width: Math.min(640, root.width)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 0
        Text {
            objectName: "dpadSettingsTitle"
            x: 8
            height: 56
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: Tr.t("nav_settings")
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(26, 800)
        }
        Repeater {
            id: rows
            model: rowsModel.rows
            DpadSettingsRow {
                required property var modelData
                objectName: modelData.focusId
                width: column.width
                focusId: modelData.focusId
                label: modelData.label
                icon: modelData.icon
                marked: modelData.marked
                onFocusChanged: if (focus) root.focusedId = focusId
                onSelected: if (modelData.selectable) root.selected(modelData.focusId)
                Component.onCompleted: {
                    if (root.focusedId === "" ? modelData.autofocus : root.focusedId === modelData.focusId)
                        forceActiveFocus()
                }
            }
        }
    }
}
