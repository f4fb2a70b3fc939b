import QtQuick

// The layer the pages live in: they fill it, and while a player screen is
// minimised its video floats over them, entering from where the screen was.
Item {
    id: host
    // The app root's MiniPlayerView; none shows the pages alone.
    property var view: null
    // The app's snack-bar host, where the embedded screen's messages show.
    property var messenger: null
    default property alias content: pages.data
    readonly property bool minimised: view !== null && view.shown

    Binding {
        target: host.view
        when: host.view !== null
        property: "windowSize"
        value: Qt.size(host.width, host.height)
    }

    Item {
        id: pages
        anchors.fill: parent
    }
    // Picture-in-picture in this window: nothing but the video.
    Rectangle {
        objectName: "miniPlayerBackdrop"
        anchors.fill: parent
        visible: host.minimised && host.view.chromeHidden
        color: "black"
    }
    Loader {
        objectName: "miniPlayerLoader"
        anchors.fill: parent
        active: host.minimised
        // A file of its own, loaded the first time a screen is minimised:
        // the rounded clip's effects (and the shader tools behind them) are
        // not needed for the first screen.
        Component.onCompleted: setSource(Qt.resolvedUrl("FloatingMiniPlayer.qml"), {host: host})
    }
}
