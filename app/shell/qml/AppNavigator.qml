import QtQuick
import QtQuick.Controls
import Tavelin

// The one StackView of the window, following the NavigationService's stack.
StackView {
    id: stack
    property int transitionMs: 200

    function show(page, component) {
        return { host: page }
    }

    Connections {
        target: NavigationService
        function onPagePushed(page, component, durationMs) {
            stack.transitionMs = durationMs
            stack.push(component, stack.show(page, component))
        }
        function onPageReplaced(page, component, durationMs) {
            stack.transitionMs = durationMs
            stack.replace(component, stack.show(page, component))
        }
        function onPagesReset(page, component, durationMs) {
            stack.transitionMs = durationMs
            stack.clear(StackView.Immediate)
            stack.push(component, stack.show(page, component))
        }
        function onPagePopped(durationMs) {
            stack.transitionMs = durationMs
            stack.pop()
        }
    }

    pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: stack.transitionMs } }
    pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 1; duration: stack.transitionMs } }
    popEnter: Transition { NumberAnimation { property: "opacity"; from: 1; to: 1; duration: stack.transitionMs } }
    popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: stack.transitionMs } }
    replaceEnter: pushEnter
    replaceExit: popExit
}
