import QtQuick
import QtQuick.Templates as T
import Tavelin.Kit

// The vertical scroll bar of a desktop list: there for as long as the
// content is longer than its view (not only while it moves), wider under
// the pointer, dragged or clicked to jump; never smaller than a handle one
// can grab, even over thousands of rows.
T.ScrollBar {
    id: bar
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    visible: policy !== T.ScrollBar.AlwaysOff
    objectName: "scrollBar"
    policy: size < 1 ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
    minimumSize: 0.05
    padding: 2
    contentItem: Rectangle {
        objectName: "scrollHandle"
        implicitWidth: bar.hovered || bar.pressed ? 8 : 5
        implicitHeight: 40
        radius: width / 2
        color: bar.pressed ? AppTheme.colors.textSecondary : AppTheme.colors.textMuted
        opacity: bar.hovered || bar.pressed ? 0.9 : 0.55
        Behavior on implicitWidth { NumberAnimation { duration: 120 } }
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
    background: Rectangle {
        implicitWidth: 12
        color: bar.hovered || bar.pressed ? Qt.rgba(AppTheme.colors.textMuted.r, AppTheme.colors.textMuted.g, AppTheme.colors.textMuted.b, 0.12) : "transparent"
    }
}
