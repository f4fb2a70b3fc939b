import QtQuick
import Tavelin.Browse

// The compact home's content tabs over the home shell: the selected one of
// films, series and TV channels. The desktop shows its own tabs instead.
Item {
    id: root
    property var shell: null
    readonly property bool ready: shell !== null && shell.ready

    Repeater {
        model: 3
        CompactContentTab {
            required property int index
            objectName: "compactTab-" + index
            anchors.fill: parent
            visible: root.ready && root.shell.currentTab === index
            tab: root.ready ? root.shell.tabModel(index) : null
            compact: root.ready ? root.shell.compactTab(index) : null
        }
    }
}
