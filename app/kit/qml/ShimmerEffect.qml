import QtQuick
import Qt5Compat.GraphicalEffects
import Tavelin.Kit

// A bright band that sweeps from left to right over the child every 1.6 s,
// painted only where the child paints.
Item {
    id: root
    default property alias content: holder.data
    property real t: 0
    readonly property real v: 2 * t - 0.5
    readonly property color base: AppTheme.colors.surfaceRaised
    readonly property color highlight: Qt.tint(base, Qt.rgba(AppTheme.colors.textMuted.r, AppTheme.colors.textMuted.g, AppTheme.colors.textMuted.b, 0.35))

    function clamp(x) { return Math.max(0, Math.min(1, x)) }

    NumberAnimation on t {
        from: 0
        to: 1
        duration: 1600
        loops: Animation.Infinite
        running: root.visible
    }

    Item {
        id: holder
        anchors.fill: parent
        visible: false
        layer.enabled: true
    }
    Rectangle {
        id: band
        anchors.fill: parent
        visible: false
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: root.clamp(root.v - 0.25); color: root.base }
            GradientStop { position: root.clamp(root.v); color: root.highlight }
            GradientStop { position: root.clamp(root.v + 0.25); color: root.base }
        }
    }
    OpacityMask {
        anchors.fill: parent
        source: band
        maskSource: holder
    }
}
