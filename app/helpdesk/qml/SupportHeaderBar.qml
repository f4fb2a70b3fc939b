import QtQuick
import Tavelin.Kit

// The title bar of the support pages: a back arrow, the title on one line,
// and an optional action at the end.
Item {
    id: bar
    property string title
    property alias trailing: trailingSlot.data
    signal back()
    height: 64

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    ActivatableSurface {
        id: backButton
        objectName: "backButton"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 44
        implicitHeight: 44
        Accessible.name: Tr.t("button_back")
        onActivated: bar.back()
        background: Rectangle {
            radius: width / 2
            color: backButton.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
            FocusRing { target: backButton; targetRadius: width / 2 }
        }
        contentItem: AppIcon {
            name: "arrow_back"
            size: 24
        }
    }
    Text {
        objectName: "pageTitle"
        anchors.left: backButton.right
        anchors.leftMargin: 12
        anchors.right: trailingSlot.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: bar.title
        color: AppTheme.scheme.onSurface
        font: AppTheme.font("titleLarge")
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: AppTheme.colors.border
    }
}
