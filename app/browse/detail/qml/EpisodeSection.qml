import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// "Episodes" and the selected season's episodes in a grid that grows with
// them (the page scrolls, not the grid), or a line when the season has none.
Column {
    id: root
    property var view
    readonly property var grid: view ? view.episodeGrid(width) : ({ columns: 2, tileWidth: 0, rowHeight: 0, spacing: 16 })
    readonly property int count: episodes.count
    spacing: 16

    Text {
        textFormat: Text.PlainText
        text: Tr.t("detail_episodes")
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(20, 700)
    }
    Row {
        objectName: "episodesEmpty"
        visible: episodes.count === 0
        spacing: 10
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "playlist_remove"
            size: 22
            color: AppTheme.colors.textMuted
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: Tr.t("home_no_content")
            color: AppTheme.colors.textSecondary
            font: AppTheme.textFont(15)
        }
    }
    GridView {
        id: episodes
        objectName: "episodeGrid"
        readonly property int columns: root.grid.columns
        visible: count > 0
        width: parent.width + root.grid.spacing
        height: Math.ceil(count / Math.max(1, columns)) * cellHeight
        interactive: false
        cellWidth: root.grid.tileWidth + root.grid.spacing
        cellHeight: root.grid.rowHeight + root.grid.spacing
        model: root.view ? root.view.episodes : null
        delegate: Item {
            id: cell
            required property int index
            required property string label
            required property string artworkUrl
            required property real progress
            width: episodes.cellWidth
            height: episodes.cellHeight
            EpisodeCard {
                objectName: "episodeCard-" + cell.index
                width: root.grid.tileWidth
                height: root.grid.rowHeight
                label: cell.label
                artworkUrl: cell.artworkUrl
                progress: cell.progress
                onActivated: root.view.playEpisodeAt(cell.index)
            }
        }
    }
}
