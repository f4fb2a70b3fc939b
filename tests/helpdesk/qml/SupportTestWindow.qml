import QtQuick
import QtQuick.Window
import Tavelin.Kit

// A window with the app's navigator and dialog host, as the frame shows pages.
Window {
    width: 1280
    height: 820
    visible: true
    color: AppTheme.colors.background

    AppNavigator {
        objectName: "navigator"
        anchors.fill: parent
        focus: true
    }
    DialogHost {
        objectName: "dialogs"
    }
}
