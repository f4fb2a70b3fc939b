import QtQuick
import Tavelin.Kit

// The Apple sign-in button in Apple's white style; the label and the mark
// scale with the height. While busy it is disabled (it shows no ring).
ActivatableSurface {
    id: root
    property bool busy: false
    readonly property real labelSize: height * 0.43

    width: parent ? parent.width : implicitWidth
    implicitHeight: 48
    enabled: !busy
    Accessible.name: label.text

    background: Rectangle {
        radius: 8
        color: root.hovered && root.enabled ? "#F5F5F5" : "white"
        FocusRing { target: root; targetRadius: 8 }
    }
    contentItem: Item {
        opacity: root.enabled ? 1 : 0.6
        Row {
            anchors.centerIn: parent
            spacing: root.labelSize * 0.3
            Image {
                objectName: "appleMark"
                anchors.verticalCenter: parent.verticalCenter
                width: root.labelSize * 0.806
                height: width
                source: "qrc:/assets/branding/apple_logo.svg"
                sourceSize.width: Math.ceil(width * 2)
                sourceSize.height: Math.ceil(height * 2)
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: Tr.t("button_sign_in_with_apple")
                color: "black"
                font: AppTheme.textFont(Math.round(root.labelSize), 500, -0.41)
            }
        }
    }
}
