import QtQuick
import Tavelin

// The page under the player.
PageBase {
    objectName: "page-home"
    Rectangle {
        anchors.fill: parent
        color: "#20242c"
    }
}
