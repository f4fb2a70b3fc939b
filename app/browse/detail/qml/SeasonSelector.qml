import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// "Seasons" and a row of season chips; nothing for a series without seasons.
Column {
    id: root
    property var view
    readonly property var seasons: view ? view.seasons : []
    visible: seasons.length > 0
    spacing: 16

    Text {
        textFormat: Text.PlainText
        text: Tr.t("detail_seasons")
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(20, 700)
    }
    ListView {
        objectName: "seasonChips"
        width: parent.width
        height: 44
        orientation: ListView.Horizontal
        spacing: 10
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.seasons
        delegate: SeasonChip {
            required property int modelData
            objectName: "seasonChip-" + modelData
            season: modelData
            selected: root.view !== null && root.view.selectedSeason === modelData
            onActivated: root.view.selectSeason(modelData)
        }
    }
}
