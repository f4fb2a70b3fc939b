import QtQuick

Rectangle {
    color: "#101418"

    Text {
        anchors.centerIn: parent
        color: "white"
        font.pixelSize: 24
        text: "Minimal"
        textFormat: Text.PlainText
    }
}
