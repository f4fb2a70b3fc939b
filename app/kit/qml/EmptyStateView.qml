import QtQuick
import Tavelin.Kit

// Nothing to show yet: an icon, a title and, when given, a subtitle.
Item {
    id: root
    property string title
    property string icon
    property string subtitle
    implicitWidth: 320
    implicitHeight: column.implicitHeight + 128

    Column {
        id: column
        objectName: "emptyColumn"
        anchors.centerIn: parent
        width: Math.max(0, root.width - 48)
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 56
            color: AppTheme.colors.textMuted
        }
        Item { width: 1; height: 16 }
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: root.title
            color: AppTheme.colors.textSecondary
            font: AppTheme.textFont(16)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 8; visible: root.subtitle.length > 0 }
        Text {
            objectName: "emptySubtitle"
            visible: root.subtitle.length > 0
            width: parent.width
            textFormat: Text.PlainText
            text: root.subtitle
            color: AppTheme.colors.textMuted
            font: AppTheme.textFont(13)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
