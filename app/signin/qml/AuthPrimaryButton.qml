import QtQuick
import Tavelin.Kit

// The full-width outlined button of the sign-in cards. While busy it is
// disabled and a progress ring takes the label's place.
ActivatableSurface {
    id: root
    property string label
    property bool busy: false

    width: parent ? parent.width : implicitWidth
    implicitHeight: 48
    enabled: !busy
    Accessible.name: label

    background: Rectangle {
        radius: 6
        color: root.hovered && root.enabled ? Qt.rgba(AppTheme.colors.textPrimary.r, AppTheme.colors.textPrimary.g, AppTheme.colors.textPrimary.b, 0.06)
                                            : "transparent"
        border.width: 1
        border.color: AppTheme.colors.border
        Behavior on color { ColorAnimation { duration: 140 } }
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: Item {
        opacity: root.enabled || root.busy ? 1 : 0.5
        Text {
            objectName: "buttonLabel"
            anchors.centerIn: parent
            visible: !root.busy
            textFormat: Text.PlainText
            text: root.label
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(15, 600)
        }
        Spinner {
            objectName: "buttonSpinner"
            anchors.centerIn: parent
            visible: root.busy
            running: root.busy
            size: 18
            strokeWidth: 2
            color: AppTheme.colors.textPrimary
        }
    }
}
