import QtQuick
import Tavelin.PlayerPage

// Shows the sheets of the player's menus over the video: the option sheet
// on screen and the sync panel. A click beside a sheet closes it without a
// choice; nothing dims the video.
Item {
    id: root
    objectName: "playerSheetHost"
    property var menus: null
    // The stream information panel, over the engine, when asked for by the
    // object that says streamInfoRequested.
    property var streamInfoEngine: null
    property var streamInfoRequests: null
    property bool streamInfoShown: false
    anchors.fill: parent
    visible: menus !== null && (menus.sheetOpen || menus.syncPanelOpen) || streamInfoShown

    Connections {
        target: root.streamInfoRequests
        ignoreUnknownSignals: true
        function onStreamInfoRequested() { root.streamInfoShown = true }
    }
    z: 800

    MouseArea {
        anchors.fill: parent
        onClicked: {
            if (root.streamInfoShown)
                root.streamInfoShown = false
            else if (root.menus.sheetOpen)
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
    Loader {
        anchors.centerIn: parent
        active: root.streamInfoShown
        sourceComponent: PlayerStreamInfoPanel {
            objectName: "streamInfoPanel"
            engine: root.streamInfoEngine
            focus: true
            Keys.onEscapePressed: root.streamInfoShown = false
            Component.onCompleted: forceActiveFocus()
        }
    }
}
