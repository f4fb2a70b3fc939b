import QtQuick
import Tavelin.Kit
import Tavelin.Browse
import Tavelin.RemotePlay

// Play (with the keyboard focus at first), play on TV while the account has
// a TV, the trailer and the removal from continue watching when they apply,
// then the list toggles; wrapped when the row runs out of room.
Flow {
    id: root
    property var view
    readonly property Item playButton: play
    spacing: 12

    AppButton {
        id: play
        objectName: "playButton"
        primary: true
        icon: "play_arrow"
        label: Tr.t(root.view ? root.view.primaryLabelKey : "detail_play")
        onActivated: root.view.play()
    }
    Loader {
        id: playOnTv
        objectName: "playOnTvPlace"
        active: FeatureFlags.remotePlayEnabled
        // From the button's TVs, not its visibility, which this one hides too.
        visible: item !== null && item.scope.available
        sourceComponent: PlayOnTvButton {
            requestSource: root.view ? root.view.controller : null
            onMessageRequested: key => root.view.controller.showMessage(key)
        }
    }
    AppButton {
        objectName: "trailerButton"
        visible: root.view !== null && root.view.hasTrailer
        icon: "videocam"
        label: Tr.t("detail_trailer")
        onActivated: root.view.openTrailer()
    }
    AppButton {
        objectName: "removeFromHistoryButton"
        visible: root.view !== null && root.view.hasProgressEntry
        icon: "delete_outline"
        label: Tr.t("detail_remove_from_history")
        onActivated: root.view.removeFromHistory()
    }
    DetailListToggles {
        objectName: "listToggles"
        view: root.view
    }
}
