import QtQuick
import QtQuick.Window
import Tavelin.Kit

Window {
    id: window
    width: 1280
    height: 820
    visible: true
    color: AppTheme.colors.background

    property alias navigator: navigator
    property alias snacks: snacks

    AppNavigator {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        focus: true
    }
    SnackHost {
        id: snacks
        objectName: "snacks"
    }
    DialogHost {
        objectName: "dialogs"
    }
}
