import QtQuick
import Tavelin.Kit

// A button in the theme's error colours, for what cannot be undone. While
// busy a progress ring takes the label's place and clicks are ignored.
ActivatableSurface {
    id: root
    property string label
    property bool busy: false
    readonly property color danger: AppTheme.scheme.error

    enabled: !busy
    leftPadding: 24
    rightPadding: 24
    topPadding: 14
    bottomPadding: 14
    Accessible.name: label

    background: Rectangle {
        radius: 6
        color: root.hovered && root.enabled ? Qt.lighter(root.danger, 1.1) : root.danger
        opacity: root.enabled || root.busy ? 1 : 0.5
        Behavior on color { ColorAnimation { duration: 140 } }
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: Item {
        implicitWidth: Math.max(labelText.implicitWidth, 20)
        implicitHeight: Math.max(labelText.implicitHeight, 20)
        Text {
            id: labelText
            objectName: "buttonLabel"
            anchors.centerIn: parent
            visible: !root.busy
            textFormat: Text.PlainText
            text: root.label
            color: AppTheme.scheme.onError
            font: AppTheme.textFont(15, 600)
        }
        Spinner {
            anchors.centerIn: parent
            visible: root.busy
            running: root.busy
            size: 20
            color: AppTheme.scheme.onError
        }
    }
}
