import QtQuick
import QtQuick.Window
import Tavelin.Kit

// A window with the app's navigator, as the shell shows pages.
Window {
    width: 1280
    height: 720
    visible: true
    color: "black"

    AppNavigator {
        objectName: "navigator"
        anchors.fill: parent
        focus: true
    }
}
