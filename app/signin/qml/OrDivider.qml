import QtQuick
import Tavelin.Kit

// A line, the label in small capitals, a line.
Item {
    id: root
    property string label
    width: parent ? parent.width : implicitWidth
    implicitHeight: labelText.implicitHeight

    Rectangle {
        anchors.left: parent.left
        anchors.right: labelText.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: AppTheme.colors.border
    }
    Text {
        id: labelText
        objectName: "dividerLabel"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: root.label.toUpperCase()
        color: AppTheme.colors.textMuted
        font: AppTheme.textFont(11, 400, 1.2)
    }
    Rectangle {
        anchors.left: labelText.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: AppTheme.colors.border
    }
}
