import QtQuick
import Tavelin.Kit

// A button that is only its accent-coloured text.
ActivatableSurface {
    id: root
    property string label
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    Accessible.name: label
    background: Rectangle {
        radius: 6
        color: root.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: root.label
        color: AppTheme.colors.accent
        font: AppTheme.textFont(14, 600)
    }
}
