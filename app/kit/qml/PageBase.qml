import QtQuick
import Tavelin.Kit

// The base of every page: it binds to its route's controller and tells the
// page's life to the host, which drives the controller's hooks. Escape asks
// the back guard, refused while the controller is not active.
FocusScope {
    id: root
    // The page's PageLifecycleHost, set by the navigator; none when the page
    // could not be built.
    property var host: null
    readonly property var controller: host ? host.controller : null
    readonly property var params: host ? host.params : undefined
    readonly property bool pageVisible: host ? host.pageVisible : false
    focus: true

    Component.onCompleted: if (host) host.start(root)
    Keys.onEscapePressed: (event) => { event.accepted = NavigationService.requestBack() }
}
