import QtQuick
import Tavelin.Kit
import Tavelin.PlayerPage

// The mini player's buttons: the whole rectangle expands it and drags it
// about; across the top, play or pause and close.
Item {
    id: root
    property var view
    // The floating rectangle, for where a drag starts.
    property Item surface
    readonly property var screen: view ? view.screen : null

    MouseArea {
        id: expandArea
        objectName: "miniPlayerExpand"
        anchors.fill: parent
        Accessible.role: Accessible.Button
        Accessible.name: Tr.t("player_mini_expand")
        property point last
        property bool moved: false
        onPressed: (mouse) => {
            last = mapToItem(null, mouse.x, mouse.y)
            moved = false
        }
        onPositionChanged: (mouse) => {
            const now = mapToItem(null, mouse.x, mouse.y)
            if (!moved) {
                if (Math.abs(now.x - last.x) < Qt.styleHints.startDragDistance && Math.abs(now.y - last.y) < Qt.styleHints.startDragDistance) return
                moved = true
                root.view.beginDrag(root.surface.x, root.surface.y)
            }
            root.view.dragBy(now.x - last.x, now.y - last.y)
            last = now
        }
        onReleased: {
            if (moved) root.view.endDrag()
            else root.view.expand()
            moved = false
        }
        onCanceled: {
            if (moved) root.view.endDrag()
            moved = false
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: parent.height / 2
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.53) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    PlayerIconButton {
        objectName: "miniPlayerPlayPause"
        anchors.left: parent.left
        anchors.top: parent.top
        iconSize: 22
        icon: root.screen && root.screen.playing ? "pause" : "play_arrow"
        label: root.screen && root.screen.playing ? Tr.t("player_pause") : Tr.t("player_play")
        onActivated: root.view.togglePlayPause()
    }
    PlayerIconButton {
        objectName: "miniPlayerClose"
        anchors.right: parent.right
        anchors.top: parent.top
        iconSize: 22
        icon: "close"
        label: Tr.t("player_mini_close")
        onActivated: root.view.close()
    }
}
