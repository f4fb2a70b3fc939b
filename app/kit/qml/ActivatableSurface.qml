import QtQuick
import QtQuick.Templates as T

// The base of every clickable tile and button: lit while hovered or while it
// holds keyboard focus (not after a click), the pointing-hand cursor, and its
// action on a click and on Enter or Space.
T.Control {
    id: root

    // Without an action the surface still lights up, and a click or Enter does nothing.
    property bool hasAction: true
    readonly property bool focusHighlighted: visualFocus
    readonly property bool highlighted: hovered || focusHighlighted
    signal activated()

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.onPressAction: trigger()

    function trigger() {
        if (root.hasAction && root.enabled)
            root.activated()
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: {
            root.forceActiveFocus(Qt.MouseFocusReason)
            root.trigger()
        }
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            if (!event.isAutoRepeat)
                root.trigger()
            event.accepted = true
        }
    }
}
