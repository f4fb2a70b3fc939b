import QtQuick
import Tavelin.Kit

// One single-choice chip of the section row: filled with the accent while selected.
ActivatableSurface {
    id: root
    property string label
    property bool selected: false

    leftPadding: 18
    rightPadding: 18
    topPadding: 9
    bottomPadding: 9
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        radius: height / 2
        color: root.selected ? AppTheme.colors.accent : (root.highlighted ? AppTheme.colors.surfaceRaised : AppTheme.colors.surface)
        border.width: 1
        border.color: root.selected ? AppTheme.colors.accent : (root.focusHighlighted ? AppTheme.colors.textSecondary : AppTheme.colors.border)
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: root.label
        color: root.selected ? AppTheme.colors.onAccent : AppTheme.colors.textPrimary
        font: AppTheme.font("titleMedium")
        verticalAlignment: Text.AlignVCenter
    }
}
