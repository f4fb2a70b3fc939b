import QtQuick
import Tavelin.Kit
import Tavelin.PlayerPage
import Tavelin.Root

// The application frame inside the window: the navigator inside the mini
// player's layer, with the layers laid over them, from the bottom up: the
// post-start dialogs, the tinted dialogs, the snack bars, the splash and the
// offline banner.
FocusScope {
    id: frame
    anchors.fill: parent
    focus: true

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    MiniPlayerHost {
        objectName: "miniPlayerHost"
        anchors.fill: parent
        view: AppRoot.miniPlayer
        messenger: snacks
        AppNavigator {
            id: navigator
            objectName: "navigator"
            anchors.fill: parent
            focus: true
        }
    }
    PostStartDialogLayer {
        objectName: "postStartDialogs"
        anchors.fill: parent
        z: 800
        host: AppRoot.dialogs
    }
    DialogHost {
        objectName: "dialogs"
    }
    SnackHost {
        id: snacks
        objectName: "snacks"
    }
    SplashOverlay {
        objectName: "splash"
        anchors.fill: parent
        z: 2000
        splash: AppRoot.splash
    }
    OfflineBanner {
        objectName: "offlineBanner"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        z: 2100
        online: AppRoot.online
    }
    Connections {
        target: AppRoot
        function onSnackRequested(text) { snacks.showSnackMessage(text) }
    }
    Component.onCompleted: AppRoot.frameReady()
}
