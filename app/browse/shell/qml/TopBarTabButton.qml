import QtQuick
import Tavelin.Kit

// A tab of the top bar: its label with an accent underline while selected.
ActivatableSurface {
    id: root
    property string label
    property bool selected: false

    leftPadding: 14
    rightPadding: 14
    implicitHeight: 44
    Accessible.name: label
    Accessible.checked: selected

    background: Item {
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: Item {
        implicitWidth: labelText.implicitWidth
        implicitHeight: labelText.implicitHeight + 8
        Text {
            id: labelText
            objectName: "tabLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -4
            textFormat: Text.PlainText
            text: root.label
            color: root.selected || root.highlighted ? AppTheme.colors.textPrimary : AppTheme.colors.textSecondary
            font: AppTheme.textFont(15, root.selected ? 700 : 500)
        }
        Rectangle {
            objectName: "tabUnderline"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: labelText.bottom
            anchors.topMargin: 6
            height: 2
            width: root.selected ? 24 : 0
            radius: 1
            color: AppTheme.colors.accent
            Behavior on width { NumberAnimation { duration: 140 } }
        }
    }
}
