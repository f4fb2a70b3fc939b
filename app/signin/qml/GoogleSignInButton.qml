import QtQuick
import Tavelin.Kit

// The Google sign-in button in Google's light style. While busy it is
// disabled and a progress ring takes the mark's place.
ActivatableSurface {
    id: root
    property string label
    property bool busy: false
    readonly property color ink: "#1F1F1F"

    width: parent ? parent.width : implicitWidth
    implicitHeight: 48
    enabled: !busy
    Accessible.name: label

    background: Rectangle {
        radius: 6
        color: root.hovered && root.enabled ? "#F7F8F8" : "white"
        border.width: 1
        border.color: "#DADCE0"
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: Item {
        opacity: root.enabled || root.busy ? 1 : 0.6
        Row {
            anchors.centerIn: parent
            spacing: 12
            Item {
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                Image {
                    objectName: "googleMark"
                    anchors.fill: parent
                    visible: !root.busy
                    source: "qrc:/assets/branding/google_logo.svg"
                    sourceSize.width: 40
                    sourceSize.height: 40
                }
                Spinner {
                    objectName: "buttonSpinner"
                    anchors.centerIn: parent
                    visible: root.busy
                    running: root.busy
                    size: 18
                    strokeWidth: 2
                    color: root.ink
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: root.label
                color: root.ink
                font: AppTheme.textFont(15, 600)
            }
        }
    }
}
