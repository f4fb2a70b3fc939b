import QtQuick
import Tavelin.Kit

// A square outlined icon button that is filled while its flag is set: the
// compact detail page's list toggles. (The phone flavour would give haptic
// feedback first; this program's hosts have none to give.)
ActivatableSurface {
    id: root
    property bool selected: false
    property string selectedIcon
    property string unselectedIcon
    property real iconSize: 24
    property string label
    readonly property color contentColor: AppTheme.scheme.onSurface

    implicitWidth: 48
    implicitHeight: 48
    Accessible.name: label
    Accessible.checked: selected

    background: Rectangle {
        radius: 8
        border.width: 1.5
        border.color: root.contentColor
        color: root.selected ? root.contentColor : "transparent"
        FocusRing { target: root; targetRadius: 8 }
    }
    contentItem: AppIcon {
        objectName: "toggleIcon"
        name: root.selected ? root.selectedIcon : root.unselectedIcon
        size: root.iconSize
        color: root.selected ? AppTheme.scheme.surface : root.contentColor
    }
}
