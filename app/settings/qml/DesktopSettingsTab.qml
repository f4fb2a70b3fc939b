import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The settings tab's body: a settings model of its own over the home
// route's controller (made when the tab is shown, so the page starts again
// at the account section each time), and the page built from it.
Item {
    id: root
    // The home route's HomeController.
    property var home: null

    DesktopSettingsModel {
        id: settingsModel
        home: root.home
    }
    DesktopSettingsPage {
        objectName: "desktopSettingsPage"
        anchors.fill: parent
        settings: settingsModel
    }
}
