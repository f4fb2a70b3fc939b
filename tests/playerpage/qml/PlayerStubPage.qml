import QtQuick
import Tavelin.Kit

// The page under the player.
PageBase {
    objectName: "page-home"
    Rectangle {
        anchors.fill: parent
        color: "#20242c"
    }
}
