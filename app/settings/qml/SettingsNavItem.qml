import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// One entry of the settings navigation: the selected one on the selected
// surface with an accent bar at its leading edge.
ActivatableSurface {
    id: root
    property string label
    property bool selected: false
    // The support entry's unread mark.
    property bool unreadDot: false

    leftPadding: 16
    rightPadding: 16
    topPadding: 13
    bottomPadding: 13
    Accessible.name: label
    Accessible.checked: selected

    background: Rectangle {
        radius: 6
        color: root.selected ? AppTheme.colors.surfaceRaised : root.highlighted ? AppTheme.scheme.surfaceContainerHigh : "transparent"
        Behavior on color { ColorAnimation { duration: 140 } }
        Rectangle {
            objectName: "selectionBar"
            width: 3
            height: parent.height - 12
            anchors.verticalCenter: parent.verticalCenter
            radius: 1.5
            color: AppTheme.colors.accent
            opacity: root.selected ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 140 } }
        }
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: Row {
        spacing: 8
        Text {
            textFormat: Text.PlainText
            objectName: "navLabel"
            width: Math.min(implicitWidth, root.availableWidth - (dot.visible ? dot.width + parent.spacing : 0))
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.selected ? AppTheme.colors.textPrimary : AppTheme.colors.textSecondary
            font: AppTheme.textFont(15, root.selected ? 600 : 400)
            elide: Text.ElideRight
        }
        SupportUnreadDot {
            id: dot
            objectName: "supportUnreadDot"
            anchors.verticalCenter: parent.verticalCenter
            size: 8
            visible: root.unreadDot
        }
    }
}
