import QtQuick
import Tavelin.Kit

// Over the page body while an operation runs: a dimming layer that takes
// every pointer input, a progress indicator and, when given, what is
// happening.
Item {
    id: root
    property bool active: false
    // What is happening, already in the interface language; none by default.
    property string message
    visible: active

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(AppTheme.scheme.scrim.r, AppTheme.scheme.scrim.g, AppTheme.scheme.scrim.b, 0.45)
    }
    MouseArea {
        objectName: "busyBlocker"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: (wheel) => { wheel.accepted = true }
    }
    Column {
        anchors.centerIn: parent
        spacing: 16
        Spinner {
            objectName: "busyIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 40
            strokeWidth: 3
            color: AppTheme.components.progress.color
            running: root.visible
        }
        Text {
            objectName: "busyMessage"
            visible: root.message.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.message
            color: AppTheme.colors.textPrimary
            font: AppTheme.font("bodyLarge")
        }
    }
}
