import QtQuick
import Tavelin.Kit

// The favourite toggle and, except for channels, the watch-later toggle;
// nothing for an item without an id.
Row {
    id: root
    property var view
    visible: view !== null && view.showsToggles
    spacing: 12

    CircleIconToggle {
        objectName: "favoriteToggle"
        toggled: root.view !== null && root.view.favorite
        toggledIcon: "favorite"
        untoggledIcon: "favorite_border"
        tooltip: Tr.t(toggled ? "detail_favorite_remove" : "detail_add_to_favorites")
        onActivated: root.view.toggleFavorite()
    }
    CircleIconToggle {
        objectName: "watchLaterToggle"
        visible: root.view !== null && root.view.showsWatchLater
        toggled: root.view !== null && root.view.inWatchLater
        toggledIcon: "check"
        untoggledIcon: "add"
        tooltip: Tr.t(toggled ? "detail_watch_later_remove" : "detail_watch_later")
        onActivated: root.view.toggleWatchLater()
    }
}
