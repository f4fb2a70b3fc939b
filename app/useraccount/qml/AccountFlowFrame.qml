import QtQuick
import QtQuick.Controls
import Tavelin.Kit

// The frame of the account pages with an app bar: the back button and the
// title above a centred column (at most 520 wide) that scrolls when the
// window is too low.
Item {
    id: root
    property string title
    default property alias content: panel.content
    signal backRequested()

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    Item {
        id: headerBar
        objectName: "headerBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 68

        ActivatableSurface {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 44
            implicitHeight: 44
            Accessible.name: Tr.t("button_back")
            ToolTip.visible: hovered
            ToolTip.text: Tr.t("button_back")
            onActivated: root.backRequested()
            background: Rectangle {
                radius: width / 2
                color: backButton.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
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
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.title
            color: AppTheme.colors.textPrimary
            font: AppTheme.font("headlineSmall")
            elide: Text.ElideRight
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: AppTheme.colors.border
        }
    }
    CenteredScrollPanel {
        id: panel
        objectName: "accountFlowScroll"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: headerBar.bottom
        anchors.bottom: parent.bottom
        maxWidth: 520
        leftPadding: 24
        rightPadding: 24
        topPadding: 32
        bottomPadding: 32
    }
}
