import QtQuick
import QtQuick.Templates as T
import Tavelin.Kit

// A menu of choices below its parent: one 48-pixel row per entry
// ({ value, label }), an optional divider before the last one. Choosing an
// entry closes the menu and reports its value; dismissing reports nothing.
T.Popup {
    id: menu
    property var entries: []
    property bool dividerBeforeLast: false
    // The value shown as current (marked with a check).
    property var currentValue: undefined
    signal chosen(var value)

    y: parent ? parent.height + 4 : 0
    padding: 0
    topPadding: 6
    bottomPadding: 6
    implicitWidth: Math.max(200, column.implicitWidth)
    implicitHeight: column.implicitHeight + topPadding + bottomPadding
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    onOpened: if (repeater.count > 0) repeater.itemAt(0).forceActiveFocus(Qt.TabFocusReason)

    background: Rectangle {
        radius: 8
        color: AppTheme.scheme.surfaceContainerHigh
        border.width: 1
        border.color: AppTheme.colors.border
    }
    contentItem: Column {
        id: column
        Repeater {
            id: repeater
            model: menu.entries
            Column {
                id: row
                required property int index
                required property var modelData
                width: menu.width
                Rectangle {
                    visible: menu.dividerBeforeLast && row.index === repeater.count - 1 && row.index > 0
                    width: parent.width
                    height: 1
                    color: AppTheme.colors.border
                }
                ActivatableSurface {
                    objectName: "menuItem-" + row.index
                    width: parent.width
                    implicitHeight: 48
                    implicitWidth: label.implicitWidth + 56
                    Accessible.name: row.modelData.label
                    onActivated: {
                        menu.close()
                        menu.chosen(row.modelData.value)
                    }
                    background: Rectangle {
                        color: parent.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
                    }
                    contentItem: Item {
                        Text {
                            id: label
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.right: check.left
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: row.modelData.label
                            color: AppTheme.colors.textPrimary
                            font: AppTheme.textFont(14)
                            elide: Text.ElideRight
                        }
                        AppIcon {
                            id: check
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            visible: menu.currentValue !== undefined && row.modelData.value === menu.currentValue
                            name: "check"
                            size: 18
                            color: AppTheme.colors.accent
                        }
                    }
                }
            }
        }
    }
}
