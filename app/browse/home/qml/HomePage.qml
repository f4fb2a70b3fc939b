import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The route "home": the desktop shell over the page's HomeController (the
// compact shell in a narrow window), and the page's snack bars (refresh
// outcomes, the line notice, the settings' messages).
PageBase {
    id: page
    objectName: "homePage"
    readonly property bool narrow: NarrowLayout.applies(width)

    HomeShellModel {
        id: shellModel
        controller: page.controller
    }
    Loader {
        anchors.fill: parent
        active: !page.narrow
        focus: active
        sourceComponent: DesktopShell {
            objectName: "desktopShell"
            focus: true
            shell: shellModel
        }
    }
    Loader {
        objectName: "compactShell"
        anchors.fill: parent
        active: page.narrow
        focus: active
        sourceComponent: CompactHomeShell { shell: shellModel }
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
