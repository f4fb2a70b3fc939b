import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Tavelin.Kit
import Tavelin.PlayerPage
import Tavelin.RemotePlay

// The route "player". When the item on screen said where it was, the player
// grows out of that rectangle over a darkening backdrop, corners rounding
// off as it opens, and shrinks back into it on the way out.
PageBase {
    id: page
    objectName: "playerPage"
    readonly property var screen: controller
    readonly property bool grows: screen !== null && screen.hasLaunchRect
    readonly property rect from: grows ? screen.launchRect : Qt.rect(0, 0, width, height)
    // 0 closed, 1 open.
    property real t: grows ? 0 : 1
    clip: true

    function lerp(a, b) { return a + (b - a) * t }

    Component.onCompleted: {
        playerScreen.forceActiveFocus()
        if (grows) growIn.restart()
    }
    StackView.onDeactivating: if (grows) { growIn.stop(); shrinkOut.restart() }

    NumberAnimation {
        id: growIn
        target: page
        property: "t"
        from: 0
        to: 1
        duration: 340
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1]
    }
    NumberAnimation {
        id: shrinkOut
        target: page
        property: "t"
        to: 0
        duration: 340
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.55, 0.055, 0.675, 0.19, 1, 1]
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: page.t
    }

    Item {
        id: frame
        objectName: "playerFrame"
        readonly property real radius: 14 - 14 * page.t
        x: page.lerp(page.from.x, 0)
        y: page.lerp(page.from.y, 0)
        width: page.lerp(page.from.width, page.width)
        height: page.lerp(page.from.height, page.height)
        clip: true
        layer.enabled: radius > 0.01
        layer.smooth: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: frame.width
                height: frame.height
                radius: frame.radius
                antialiasing: true
            }
        }

        PlayerScreen {
            id: playerScreen
            objectName: "playerScreen"
            x: -frame.x
            y: -frame.y
            width: page.width
            height: page.height
            screen: page.screen
            screenMenus: screenMenus
            remotePlay: remotePlay.item ? remotePlay.item.scope : null
            focus: true
        }
    }

    PlayerScreenMenus {
        id: screenMenus
        screen: page.screen
        onSnackRequested: (text, durationMs) => snacks.showSnackMessage(text, durationMs)
    }
    PlayerSheetHost {
        menus: screenMenus.menus
        streamInfoEngine: page.screen ? page.screen.engine : null
        streamInfoRequests: screenMenus
    }

    // Play on TV, while the remote switch allows it.
    Loader {
        id: remotePlay
        active: FeatureFlags.remotePlayEnabled && page.screen !== null
        sourceComponent: PlayerRemotePlayScope {
            screen: page.screen
            onMessageRequested: key => snacks.showSnackMessage(Tr.t(key))
        }
    }

    SnackHost {
        id: snacks
        objectName: "playerSnacks"
    }

    Connections {
        target: page.screen
        function onResumeNoticeRequested(text, actionLabel, durationMs) {
            snacks.showSnackBarReplacing(snacks.buildSnackContent(text, durationMs, null, actionLabel, () => page.screen.startOver(), false))
        }
    }
}
