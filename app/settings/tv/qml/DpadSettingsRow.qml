import QtQuick
import Tavelin.Kit

// A settings row steered with a remote: filled while focused, tinted while
// marked, its icon and label in one line.
FocusScope {
    id: root
    property string focusId
    property string label
    property string icon
    property bool marked: false
    property bool compact: false
    signal selected()
    readonly property color ink: activeFocus ? AppTheme.colors.onAccent : AppTheme.colors.textPrimary

    implicitHeight: box.height + 4
    Accessible.role: Accessible.Button
    Accessible.name: label
    Keys.onReturnPressed: root.selected()
    Keys.onEnterPressed: root.selected()
    Keys.onSpacePressed: root.selected()

    Rectangle {
        id: box
        x: 8
        y: 2
        width: root.width - 16
        height: 44
        radius: 10
        color: root.activeFocus ? AppTheme.colors.accent
             : root.marked ? Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.16) : "transparent"
        Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.OutCubic } }
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: parent.right
            anchors.rightMargin: root.compact ? 8 : 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.icon.length > 0
                name: root.icon
                size: 22
                color: root.ink
            }
            Text {
                objectName: "dpadRowLabel"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: root.label
                color: root.ink
                font: AppTheme.textFont(14, root.activeFocus || root.marked ? 700 : 500)
                clip: true
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: { root.forceActiveFocus(); root.selected() }
    }
}
