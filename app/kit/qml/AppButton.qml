import QtQuick
import Tavelin.Kit

// The program's button: icon before label; accent when primary, raised
// otherwise. While loading a spinner takes the icon's place and clicks are ignored.
ActivatableSurface {
    id: root
    property string icon
    property string label
    property bool primary: false
    property bool loading: false
    readonly property color foreground: primary ? AppTheme.colors.onAccent : AppTheme.colors.textPrimary

    enabled: !loading
    leftPadding: 24
    rightPadding: 24
    topPadding: 18
    bottomPadding: 18
    Accessible.name: label

    background: Rectangle {
        radius: 6
        // Lighter under the pointer; the keyboard focus adds the accent ring.
        color: root.primary ? (root.hovered ? Qt.lighter(AppTheme.colors.accent, 1.12) : AppTheme.colors.accent)
                            : (root.hovered ? AppTheme.scheme.surfaceBright : AppTheme.colors.surfaceRaised)
        Behavior on color { ColorAnimation { duration: 140 } }
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: Row {
        spacing: 8
        Item {
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon.length > 0 || root.loading
            AppIcon {
                anchors.centerIn: parent
                visible: !root.loading
                name: root.icon
                size: 20
                color: root.foreground
            }
            Spinner {
                objectName: "buttonSpinner"
                anchors.centerIn: parent
                visible: root.loading
                running: root.loading
                size: 16
                strokeWidth: 2
                color: root.foreground
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.label
            color: root.foreground
            font: AppTheme.textFont(15, 600)
        }
    }
}
