import QtQuick
import Tavelin.Kit

// One interface language in a list: its own name, its name in the interface
// language when that differs, and a check mark on the current one.
ActivatableSurface {
    id: root
    required property string nativeName
    required property string labelKey
    required property bool current
    readonly property string translated: Tr.t(labelKey)

    topPadding: 12
    bottomPadding: 12
    Accessible.name: nativeName
    Accessible.checkable: true
    Accessible.checked: current

    background: Rectangle {
        color: root.current ? Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.12)
             : root.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
        FocusRing { target: root; targetRadius: 0 }
    }
    contentItem: Item {
        implicitHeight: names.implicitHeight
        Column {
            id: names
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.right: check.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                textFormat: Text.PlainText
                text: root.nativeName
                color: AppTheme.colors.textPrimary
                font: AppTheme.textFont(15, root.current ? 600 : 500)
            }
            Text {
                objectName: "languageSubtitle"
                visible: root.translated !== root.nativeName
                width: parent.width
                textFormat: Text.PlainText
                text: root.translated
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(13)
            }
        }
        AppIcon {
            id: check
            objectName: "languageCheck"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            visible: root.current
            name: "check"
            size: 22
            color: AppTheme.colors.accent
        }
    }
}
