import QtQuick
import Tavelin

// Shows the sheets of the player's menus over the video: the option sheet
// on screen and the sync panel. A click beside a sheet closes it without a
// choice; nothing dims the video.
Item {
    id: root
    objectName: "playerSheetHost"
    property var menus: null
    anchors.fill: parent
    visible: menus !== null && (menus.sheetOpen || menus.syncPanelOpen)
    z: 800

    MouseArea {
        anchors.fill: parent
        onClicked: {
            if (root.menus.sheetOpen)
                root.menus.dismissSheet()
            else
                root.menus.closeSyncPanel()
        }
    }
    Loader {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        active: root.menus !== null && root.menus.sheetOpen
        sourceComponent: OptionSheet {
            hostWidth: root.width
            hostHeight: root.height
            title: root.menus.sheetTitle
            options: root.menus.sheetOptions
            onChosen: index => root.menus.choose(index)
            onDismissed: root.menus.dismissSheet()
            Component.onCompleted: forceActiveFocus()
        }
    }
    Loader {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        active: root.menus !== null && root.menus.syncPanelOpen && !root.menus.sheetOpen
        sourceComponent: SubtitleSyncPanel {
            hostWidth: root.width
            hostHeight: root.height
            subtitles: root.menus.subtitles
            onDismissed: root.menus.closeSyncPanel()
            Component.onCompleted: forceActiveFocus()
        }
    }
}
