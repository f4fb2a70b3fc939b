import QtQuick
import Tavelin.Kit

// A text link of the sign-in cards.
ActivatableSurface {
    id: root
    property string label

    leftPadding: 8
    rightPadding: 8
    topPadding: 8
    bottomPadding: 8
    Accessible.role: Accessible.Link
    Accessible.name: label

    background: Rectangle {
        radius: 6
        color: root.hovered && root.enabled ? Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.08) : "transparent"
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: root.label
        color: root.enabled ? AppTheme.colors.accent : AppTheme.colors.textMuted
        font: AppTheme.font("labelLarge")
    }
}
