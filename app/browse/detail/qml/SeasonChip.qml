import QtQuick
import Tavelin.Kit

// One season number as a pill; the selected season is filled with the accent.
ActivatableSurface {
    id: root
    property int season: 0
    property bool selected: false
    implicitWidth: Math.max(44, label.implicitWidth + 32)
    implicitHeight: 44
    Accessible.name: String(season)
    Accessible.checked: selected

    background: Rectangle {
        radius: height / 2
        color: root.selected ? AppTheme.colors.accent : (root.highlighted ? AppTheme.colors.surfaceRaised : AppTheme.colors.surface)
        border.width: root.selected ? 0 : 1
        border.color: AppTheme.colors.border
        Behavior on color { ColorAnimation { duration: 140 } }
        FocusRing { target: root; targetRadius: height / 2 }
    }
    contentItem: Text {
        id: label
        textFormat: Text.PlainText
        text: String(root.season)
        color: root.selected ? AppTheme.colors.onAccent : AppTheme.colors.textPrimary
        font: AppTheme.textFont(15, 600)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
