import QtQuick
import Tavelin.RemotePlay

// Remote play around the player screen: one controller for the screen,
// whose top-bar button sends the running playback. While a send is on its
// way the controls stay shown; once the TV started it, the player here closes.
Item {
    id: root
    // The player screen's controller: it builds the payload, keeps its
    // controls while busy and closes.
    property var screen: null
    readonly property alias scope: scope
    signal messageRequested(string key)

    RemotePlayScope {
        id: scope
        requestSource: root.screen
        onMessageRequested: key => root.messageRequested(key)
        onBusyChanged: if (root.screen) root.screen.setRemotePlayBusy(busy)
        onStartedOnTv: if (root.screen) root.screen.exit()
    }

    TvChooserSheet {
        scope: scope
    }
}
