import QtQuick
import Tavelin.Kit

// An error with a way to try again.
Item {
    id: root
    property string message
    property string retryLabel
    signal retry()
    implicitWidth: 320
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, root.width - 48)
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 56
            color: AppTheme.scheme.error
        }
        Item { width: 1; height: 16 }
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: root.message
            color: AppTheme.colors.textSecondary
            font: AppTheme.textFont(16)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 24 }
        AppButton {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            primary: true
            icon: "refresh"
            label: root.retryLabel
            onActivated: root.retry()
        }
    }
}
