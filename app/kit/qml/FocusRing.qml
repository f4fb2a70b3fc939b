import QtQuick
import Tavelin.Kit

// The keyboard-focus ring: a 2-pixel accent outline just outside its parent,
// shown while the target holds focus from the keyboard (not after a click).
Rectangle {
    id: ring
    // The surface whose focus it shows; its parent by default.
    property Item target: parent
    // The target's own corner radius, so the ring follows its shape.
    property real targetRadius: 0
    readonly property real gap: 2

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -(gap + border.width)
    radius: targetRadius > 0 ? targetRadius + gap + border.width : 0
    color: "transparent"
    border.width: 2
    border.color: AppTheme.colors.accent
    opacity: target && target.focusHighlighted ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
}
