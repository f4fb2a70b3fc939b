import QtQuick
import Tavelin.Kit

// A button of text alone, in the accent colour.
ActivatableSurface {
    id: root
    property string label
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    Accessible.name: label
    opacity: enabled ? 1 : 0.5

    background: Rectangle {
        radius: 6
        color: root.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: root.label
        color: AppTheme.colors.accent
        font: AppTheme.textFont(15, 600)
        horizontalAlignment: Text.AlignHCenter
    }
}
