import QtQuick
import Tavelin.Kit

// The show/hide button of a password field. It starts hidden; each press
// flips it.
ActivatableSurface {
    id: root
    property bool obscured: true
    readonly property string tip: obscured ? Tr.t("auth_show_password") : Tr.t("auth_hide_password")

    implicitWidth: 40
    implicitHeight: 40
    Accessible.name: tip
    onActivated: obscured = !obscured

    background: Rectangle {
        radius: width / 2
        color: root.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
        FocusRing { target: root; targetRadius: width / 2 }
    }
    AppToolTip {
        objectName: "passwordToggleTooltip"
        visible: root.hovered
        text: root.tip
    }

    contentItem: AppIcon {
        name: root.obscured ? "visibility" : "visibility_off"
        size: 20
        color: AppTheme.colors.textSecondary
    }
}
