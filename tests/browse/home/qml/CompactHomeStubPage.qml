import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The home route's controller under the compact tabs instead of the
// desktop shell, as a compact window would show them.
PageBase {
    id: page
    objectName: "compactHomePage"

    HomeShellModel {
        id: shellModel
        controller: page.controller
    }
    CompactHomeTabs {
        objectName: "compactTabs"
        anchors.fill: parent
        shell: shellModel
    }
}
