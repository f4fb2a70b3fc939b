import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The route "home": the desktop shell over the page's HomeController.
PageBase {
    id: page
    objectName: "homePage"

    HomeShellModel {
        id: shellModel
        controller: page.controller
    }
    DesktopShell {
        id: shell
        objectName: "desktopShell"
        anchors.fill: parent
        focus: true
        shell: shellModel
    }
}
