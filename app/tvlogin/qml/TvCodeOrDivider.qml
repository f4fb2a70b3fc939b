import QtQuick
import Tavelin.Kit

// Two rules with "or" between them.
Item {
    id: root
    implicitHeight: label.implicitHeight

    Rectangle {
        anchors.left: parent.left
        anchors.right: label.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: AppTheme.colors.border
    }
    Text {
        id: label
        objectName: "dividerLabel"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: Tr.t("label_or")
        color: AppTheme.colors.textMuted
        font: AppTheme.textFont(13)
    }
    Rectangle {
        anchors.left: label.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: AppTheme.colors.border
    }
}
