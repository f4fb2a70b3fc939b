import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// "Schedule": the programme on now and the next 24 hours, or a line when the
// guide has nothing ahead. Nothing until the guide has loaded.
Column {
    id: root
    property var view
    visible: view !== null && view.showsSchedule
    spacing: 12

    Text {
        objectName: "scheduleTitleText"
        textFormat: Text.PlainText
        text: Tr.t("detail_schedule")
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(20, 700)
        bottomPadding: 4
    }
    Row {
        objectName: "scheduleEmpty"
        visible: rows.count === 0
        spacing: 10
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "event_busy"
            size: 22
            color: AppTheme.colors.textMuted
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: Tr.t("home_no_content")
            color: AppTheme.colors.textSecondary
            font: AppTheme.textFont(15)
        }
    }
    Repeater {
        id: rows
        model: root.view ? root.view.schedule : null
        ScheduleRow {
            // The row's own properties, filled from the model's roles.
            required property int index
            required timeText
            required title
            required description
            required onNow
            required progress
            objectName: "scheduleRow-" + index
            width: root.width
        }
    }
}
