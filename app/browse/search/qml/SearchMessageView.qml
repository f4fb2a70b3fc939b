import QtQuick
import Tavelin.Kit

// A centred icon over a line: the search screen's start and no-results views.
Item {
    id: root
    property string icon
    property string text

    Column {
        anchors.centerIn: parent
        width: Math.max(0, root.width - 48)
        spacing: 16
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 64
            color: AppTheme.colors.textPrimary
            opacity: 0.6
        }
        Text {
            objectName: "searchMessage"
            width: parent.width
            textFormat: Text.PlainText
            text: root.text
            color: AppTheme.colors.textSecondary
            font: AppTheme.textFont(16)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
