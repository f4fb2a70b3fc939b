import QtQuick
import Tavelin.Kit

// A button of the compact detail page's actions: 48 high, an icon and a
// one-line bold label; Play in the primary colours, the others in the
// secondary ones.
ActivatableSurface {
    id: root
    property string icon
    property string label
    property bool primary: false
    readonly property color foreground: primary ? AppTheme.scheme.onPrimary : AppTheme.scheme.onSecondaryContainer

    implicitHeight: 48
    leftPadding: 16
    rightPadding: 16
    Accessible.name: label

    background: Rectangle {
        radius: 8
        color: root.primary ? AppTheme.scheme.primary : AppTheme.scheme.secondaryContainer
        FocusRing { target: root; targetRadius: 8 }
    }
    contentItem: Row {
        spacing: 8
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 20
            color: root.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.label
            color: root.foreground
            font: AppTheme.textFont(15, 700)
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
