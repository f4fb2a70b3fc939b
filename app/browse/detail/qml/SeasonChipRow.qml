import QtQuick
import Tavelin.Kit

// The season numbers as a row of round chips; the selected one in the
// accent colours. A tap selects its season.
ListView {
    id: root
    property var seasons: []
    property int selectedSeason: 1
    property real padding: 0
    signal seasonSelected(int season)

    height: 50
    orientation: ListView.Horizontal
    spacing: 8
    leftMargin: padding
    rightMargin: padding
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    model: seasons
    delegate: ActivatableSurface {
        id: chip
        required property int modelData
        readonly property bool selected: modelData === root.selectedSeason
        objectName: "compactSeasonChip-" + modelData
        y: (root.height - height) / 2
        width: 40
        height: 40
        Accessible.name: String(modelData)
        Accessible.checked: selected
        onActivated: root.seasonSelected(modelData)
        background: Rectangle {
            radius: width / 2
            color: chip.selected ? AppTheme.colors.accent : AppTheme.colors.surfaceRaised
            FocusRing { target: chip; targetRadius: width / 2 }
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: String(chip.modelData)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: chip.selected ? AppTheme.colors.onAccent : AppTheme.colors.textPrimary
            font: AppTheme.textFont(15, 700)
        }
    }
}
