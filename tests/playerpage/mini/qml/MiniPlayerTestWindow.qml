import QtQuick
import QtQuick.Window
import Tavelin.PlayerPage

// A window of the app's size with the mini player's layer over a plain page;
// the test hands the layer its view.
Window {
    width: 1280
    height: 820
    visible: true
    color: "#5a6270"

    MiniPlayerHost {
        objectName: "miniPlayerHost"
        anchors.fill: parent
        Rectangle {
            anchors.fill: parent
            color: "#5a6270"
        }
    }
}
