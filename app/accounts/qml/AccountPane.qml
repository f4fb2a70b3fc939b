import QtQuick
import Tavelin.Kit

// A pane of the accounts page: a card with an icon and a bold title (and
// a subtitle when given) above its body.
Rectangle {
    id: pane
    property string icon
    property string title
    property string subtitle
    default property alias content: body.data
    readonly property int padding: 24

    implicitHeight: column.implicitHeight + 2 * padding
    height: implicitHeight
    radius: 12
    color: AppTheme.scheme.surfaceContainer
    border.width: 1
    border.color: AppTheme.colors.border

    Column {
        id: column
        x: pane.padding
        y: pane.padding
        width: Math.max(0, pane.width - 2 * pane.padding)
        spacing: 20

        Item {
            width: parent.width
            height: Math.max(headerIcon.height, headerText.implicitHeight)
            Rectangle {
                id: headerIcon
                width: 40
                height: 40
                radius: 10
                color: Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.16)
                AppIcon {
                    objectName: "paneIcon"
                    anchors.centerIn: parent
                    name: pane.icon
                    size: 22
                    color: AppTheme.colors.accent
                }
            }
            Column {
                id: headerText
                anchors.left: headerIcon.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "paneTitle"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: pane.title
                    color: AppTheme.colors.textPrimary
                    font: AppTheme.textFont(18, 700)
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "paneSubtitle"
                    visible: pane.subtitle.length > 0
                    width: parent.width
                    textFormat: Text.PlainText
                    text: pane.subtitle
                    color: AppTheme.colors.textSecondary
                    font: AppTheme.font("bodyMedium")
                    wrapMode: Text.Wrap
                }
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: 16
        }
    }
}
