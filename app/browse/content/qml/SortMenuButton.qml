import QtQuick
import QtQuick.Controls
import Tavelin.Kit

// The sort order of a tab: the sort icon alone at the default order, the
// icon and the order's label otherwise. A press opens the allowed orders.
ActivatableSurface {
    id: root
    // The current order and the allowed ones ({ order, labelKey }, the default first).
    property int current: 0
    property var allowed: []
    readonly property bool isDefault: allowed.length === 0 || current === allowed[0].order
    readonly property string currentLabelKey: {
        for (let i = 0; i < allowed.length; ++i) {
            if (allowed[i].order === current)
                return allowed[i].labelKey
        }
        return ""
    }
    signal selected(int order)

    implicitHeight: 40
    leftPadding: 12
    rightPadding: isDefault ? 12 : 16
    Accessible.name: Tr.t("sort_title")
    ToolTip.visible: hovered && !menu.visible
    ToolTip.text: Tr.t("sort_title")
    onActivated: menu.open()

    background: Rectangle {
        radius: height / 2
        color: root.isDefault ? (root.highlighted ? AppTheme.colors.surfaceRaised : AppTheme.colors.surface) : AppTheme.scheme.primaryContainer
        border.width: root.isDefault ? 1 : 0
        border.color: AppTheme.colors.border
        FocusRing { target: root; targetRadius: height / 2 }
    }
    contentItem: Row {
        spacing: 6
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "sort"
            size: 20
            color: root.isDefault ? AppTheme.colors.textPrimary : AppTheme.scheme.onPrimaryContainer
        }
        Text {
            objectName: "sortLabel"
            visible: !root.isDefault
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.currentLabelKey.length > 0 ? Tr.t(root.currentLabelKey) : ""
            color: AppTheme.scheme.onPrimaryContainer
            font: AppTheme.textFont(14, 500)
        }
    }

    PopupMenu {
        id: menu
        objectName: "sortMenu"
        x: root.width - width
        currentValue: root.current
        entries: root.allowed.map(entry => ({ value: entry.order, label: Tr.t(entry.labelKey) }))
        onChosen: (value) => root.selected(value)
    }
}
