import QtQuick

// The splash over the first frame: near-black with the banner in the
// middle, faded out once and then gone for the rest of the run.
Item {
    id: root
    property var splash: null
    // The near-black ground; left to the window's own colour (the same)
    // where nothing lies under the splash.
    property bool ground: true
    readonly property bool gone: splash ? splash.fadeEnded : false
    visible: !gone
    opacity: splash && splash.fadeBegun ? 0 : 1
    Behavior on opacity {
        NumberAnimation {
            duration: root.splash ? root.splash.fadeMs : 320
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.ground
        color: Qt.rgba(10 / 255, 10 / 255, 10 / 255, 1)
    }
    Image {
        objectName: "splashBanner"
        anchors.centerIn: parent
        width: Math.max(220, Math.min(520, root.width * 0.55))
        height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
        fillMode: Image.PreserveAspectFit
        smooth: true
        // Decoded off the main thread, which start-up needs meanwhile; the
        // frame's splash finds the picture the start-up splash decoded.
        asynchronous: true
        source: root.splash && root.splash.imageRequested ? "qrc:/assets/branding/tv_banner.png" : ""
    }
}
