import QtQuick
import Tavelin.Kit

// One row of the side panel: selection bar, optional icon and label.
ActivatableSurface {
    id: root
    property string label
    property string icon
    property bool selected: false

    implicitHeight: 44
    Accessible.name: label
    Accessible.checked: selected

    background: Rectangle {
        color: root.selected ? Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.16)
                             : root.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    contentItem: Item {
        Rectangle {
            objectName: "selectionBar"
            width: 3
            height: parent.height
            color: root.selected ? AppTheme.colors.accent : "transparent"
        }
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            AppIcon {
                id: iconItem
                visible: root.icon.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: root.icon
                size: 18
                color: root.selected ? AppTheme.colors.accent : AppTheme.colors.textSecondary
            }
            Text {
                objectName: "railLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (iconItem.visible ? iconItem.width + parent.spacing : 0)
                textFormat: Text.PlainText
                text: root.label
                color: root.selected ? AppTheme.colors.textPrimary : AppTheme.colors.textSecondary
                font: AppTheme.textFont(14, root.selected ? 600 : 400)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
