import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// One interface language, by its own name; filled with the accent while it is the current one.
ActivatableSurface {
    id: root
    property string label
    property bool selected: false

    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        radius: height / 2
        color: root.selected ? AppTheme.colors.accent : (root.highlighted ? AppTheme.colors.surfaceRaised : AppTheme.colors.surface)
        border.width: 1
        border.color: root.selected ? AppTheme.colors.accent : AppTheme.colors.border
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }
        FocusRing { target: root; targetRadius: height / 2 }
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: root.label
        color: root.selected ? AppTheme.colors.onAccent : AppTheme.colors.textPrimary
        font: AppTheme.textFont(14, 500)
        verticalAlignment: Text.AlignVCenter
        Behavior on color { ColorAnimation { duration: 140 } }
    }
}
