import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The compact detail page's schedule: what starts within the next 24 hours
// (not the programme on now), each in a rounded box, or that nothing does.
Column {
    id: root
    // The page's ContentDetailView.
    property var view: null
    spacing: 8
    topPadding: 8
    CompactSectionTitle { text: Tr.t("detail_schedule") }
    Text {
        objectName: "compactScheduleEmpty"
        visible: scheduleRows.count === 0
        width: parent.width
        textFormat: Text.PlainText
        text: Tr.t("home_no_content")
        color: AppTheme.colors.textSecondary
        font: AppTheme.textFont(14)
    }
    Repeater {
        id: scheduleRows
        model: root.view ? root.view.comingSchedule : null
        Rectangle {
            required property int index
            required property string timeText
            required property string title
            required property string description
            objectName: "compactProgramme-" + index
            width: parent.width
            height: programme.implicitHeight + 24
            radius: 8
            color: AppTheme.colors.surface
            Column {
                id: programme
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 4
                Text {
                    textFormat: Text.PlainText
                    text: timeText
                    color: AppTheme.colors.textSecondary
                    font: AppTheme.textFont(13, 600)
                }
                Text {
                    objectName: "compactProgrammeTitle"
                    visible: title.length > 0
                    width: parent.width
                    textFormat: Text.PlainText
                    text: title
                    color: AppTheme.colors.textPrimary
                    font: AppTheme.textFont(16, 700)
                    elide: Text.ElideRight
                }
                Text {
                    visible: description.length > 0
                    width: parent.width
                    textFormat: Text.PlainText
                    text: description
                    color: AppTheme.colors.textSecondary
                    font: AppTheme.textFont(14)
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }
        }
    }
}
