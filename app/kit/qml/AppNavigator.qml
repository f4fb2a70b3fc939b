import QtQuick
import QtQuick.Templates as T
import Tavelin.Kit

// The one StackView of the window, following the NavigationService's stack.
T.StackView {
    id: stack
    property int transitionMs: 200
    // A page whose controller draws its own route transition gets no fade.
    property bool ownTransition: false

    function drawsOwn(host) {
        return host !== null && host !== undefined && host.controller !== null && host.controller.drawsOwnTransition === true
    }

    function show(page, component) {
        return { host: page }
    }

    Connections {
        target: NavigationService
        function onPagePushed(page, component, durationMs) {
            stack.transitionMs = durationMs
            stack.ownTransition = stack.drawsOwn(page)
            stack.push(component, stack.show(page, component))
        }
        function onPageReplaced(page, component, durationMs) {
            stack.transitionMs = durationMs
            stack.ownTransition = false
            stack.replace(component, stack.show(page, component))
        }
        function onPagesReset(page, component, durationMs) {
            stack.transitionMs = durationMs
            stack.ownTransition = false
            stack.clear(T.StackView.Immediate)
            stack.push(component, stack.show(page, component))
        }
        function onPagePopped(durationMs) {
            stack.transitionMs = durationMs
            stack.ownTransition = stack.currentItem !== null && stack.drawsOwn(stack.currentItem.host)
            stack.pop()
        }
    }

    pushEnter: Transition { NumberAnimation { property: "opacity"; from: stack.ownTransition ? 1 : 0; to: 1; duration: stack.transitionMs } }
    pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 1; duration: stack.transitionMs } }
    popEnter: Transition { NumberAnimation { property: "opacity"; from: 1; to: 1; duration: stack.transitionMs } }
    popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: stack.ownTransition ? 1 : 0; duration: stack.transitionMs } }
    replaceEnter: pushEnter
    replaceExit: popExit
}
