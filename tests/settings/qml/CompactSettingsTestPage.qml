import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The compact settings list as the compact home shows it: its whole tab,
// over the home route's controller.
PageBase {
    id: page
    objectName: "compactHome"
    SettingsScreen {
        anchors.fill: parent
        home: page.controller
    }
}
