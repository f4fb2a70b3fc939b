import QtQuick
import Tavelin.Kit

// One row of the compact settings list: a leading icon, the title with an
// optional subtitle, and a trailing chevron or open-in-new mark.
ActivatableSurface {
    id: root
    property string icon
    property string title
    property string subtitle
    // "chevron", "external" or "" for none.
    property string trailing: "chevron"
    property color titleColor: AppTheme.colors.textPrimary
    property color iconColor: AppTheme.colors.textSecondary
    // A dot on the icon (unread support replies).
    property bool badge: false

    topPadding: 12
    bottomPadding: 12
    Accessible.name: title

    background: Rectangle {
        color: root.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
        FocusRing { target: root; targetRadius: 0 }
    }
    contentItem: Item {
        implicitHeight: Math.max(texts.implicitHeight, 24)
        AppIcon {
            id: leading
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 24
            color: root.iconColor
            SupportUnreadDot {
                objectName: "rowBadge"
                visible: root.badge
                anchors.right: parent.right
                anchors.top: parent.top
            }
        }
        Column {
            id: texts
            anchors.left: leading.right
            anchors.leftMargin: 16
            anchors.right: end.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "rowTitle"
                width: parent.width
                textFormat: Text.PlainText
                text: root.title
                color: root.titleColor
                font: AppTheme.textFont(15, 500)
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "rowSubtitle"
                visible: root.subtitle.length > 0
                width: parent.width
                textFormat: Text.PlainText
                text: root.subtitle
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(13)
                wrapMode: Text.Wrap
            }
        }
        AppIcon {
            id: end
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: root.trailing.length > 0
            // From the row's own value: the item's visibility also follows its parents'.
            width: root.trailing.length > 0 ? implicitWidth : 0
            name: root.trailing === "external" ? "open_in_new" : "chevron_right"
            size: 20
            color: AppTheme.colors.textMuted
        }
    }
}
