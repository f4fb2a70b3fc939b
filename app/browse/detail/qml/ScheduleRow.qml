import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// One programme of the schedule; the one on now has an accent border, a badge
// and how far it has run.
Rectangle {
    id: root
    property string timeText
    property string title
    property string description
    property bool onNow: false
    // Below 0 without progress.
    property real progress: -1
    implicitHeight: column.implicitHeight + 28
    radius: 8
    color: AppTheme.colors.surface
    border.width: 1
    border.color: onNow ? AppTheme.colors.accent : AppTheme.colors.border

    Column {
        id: column
        x: 16
        y: 14
        width: parent.width - 32
        spacing: 6
        Row {
            spacing: 10
            Rectangle {
                objectName: "nowBadge"
                visible: root.onNow
                anchors.verticalCenter: parent.verticalCenter
                width: badge.implicitWidth + 12
                height: badge.implicitHeight + 4
                radius: 4
                color: AppTheme.colors.accent
                Text {
                    id: badge
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: Tr.t("detail_now_playing")
                    color: AppTheme.colors.onAccent
                    font: AppTheme.textFont(11, 700)
                }
            }
            Text {
                objectName: "scheduleTime"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: root.timeText
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(13, 600)
            }
        }
        Text {
            objectName: "scheduleTitle"
            visible: root.title.length > 0
            width: parent.width
            textFormat: Text.PlainText
            text: root.title
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(16, 600)
            elide: Text.ElideRight
        }
        DetailProgressStrip {
            objectName: "scheduleProgress"
            visible: root.progress >= 0
            width: parent.width
            height: 4
            value: Math.max(0, root.progress)
        }
        Text {
            visible: root.description.length > 0
            width: parent.width
            textFormat: Text.PlainText
            text: root.description
            color: AppTheme.colors.textSecondary
            font: AppTheme.textFont(14)
            lineHeight: 1.4
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
}
