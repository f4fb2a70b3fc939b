import QtQuick
import QtQuick.Templates as T
import Tavelin.Kit

// The program's tooltip: a small raised label in the theme's colours and type.
T.ToolTip {
    id: tip
    x: parent ? Math.round((parent.width - implicitWidth) / 2) : 0
    y: parent ? -implicitHeight - 8 : 0
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    delay: 400
    margins: 8
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        objectName: "toolTipText"
        textFormat: Text.PlainText
        text: tip.text
        color: AppTheme.colors.textPrimary
        font: AppTheme.font("labelMedium")
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        objectName: "toolTipBackground"
        radius: 6
        color: AppTheme.scheme.surfaceBright
        border.width: 1
        border.color: AppTheme.colors.border
    }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }
}
