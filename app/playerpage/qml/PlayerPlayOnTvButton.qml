import QtQuick
import Tavelin.Kit
import Tavelin.PlayerPage

// The first button of the player's top bar: sends the running playback to
// a TV. Shown while the account has a TV; while a send is on its way a
// small progress indicator stands in its place and takes no press.
Item {
    id: root
    // The player's RemotePlayScope.
    property var scope: null
    readonly property bool busy: scope !== null && scope.busy
    visible: scope !== null && scope.available
    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    PlayerIconButton {
        id: button
        objectName: "playOnTvIcon"
        visible: !root.busy
        icon: "tv"
        iconSize: 26
        label: Tr.t("remote_play_button")
        onActivated: root.scope.press()
    }
    Spinner {
        objectName: "playOnTvProgress"
        anchors.centerIn: parent
        visible: root.busy
        running: root.busy
        size: 22
        strokeWidth: 2.5
        color: "white"
    }
}
