import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The route "home": the desktop shell over the page's HomeController, and
// the page's snack bars (refresh outcomes, the line notice, the settings'
// messages).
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
    SnackHost {
        id: snacks
        objectName: "homeSnacks"
    }
    Connections {
        target: page.controller
        function onSnackRequested(key, args, durationMs, actionLabelKey) {
            if (actionLabelKey.length > 0)
                snacks.showSnackMessage(Tr.t(key, args), durationMs, null, Tr.t(actionLabelKey), () => page.controller.runSnackAction())
            else
                snacks.showSnackMessage(Tr.t(key, args), durationMs)
        }
    }
}
