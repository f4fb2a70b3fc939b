import QtQuick
import QtQuick.Window
import Tavelin.Kit

// A window as the app frame lays it out: the navigator, the tinted dialogs
// and the snack bars.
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
    SnackHost {
        objectName: "snacks"
    }
}
