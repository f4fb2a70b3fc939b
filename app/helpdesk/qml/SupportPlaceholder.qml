import QtQuick
import Tavelin.Kit

// A centred icon and message, with a button when an action is given.
Item {
    id: root
    property string icon
    property string message
    property string actionLabel
    signal action()
    property bool hasAction: false
    implicitHeight: column.implicitHeight + 64

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 16
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 48
            color: AppTheme.scheme.onSurfaceVariant
        }
        Text {
            objectName: "placeholderText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: root.message
            color: AppTheme.scheme.onSurfaceVariant
            font: AppTheme.font("bodyLarge")
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "placeholderAction"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.hasAction && root.actionLabel !== ""
            label: root.actionLabel
            primary: true
            onActivated: root.action()
        }
    }
}
