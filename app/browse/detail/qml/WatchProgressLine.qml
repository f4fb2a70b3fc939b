import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// How far the user got: a bar and the minutes left, in a 320 px column.
Column {
    id: root
    property real fraction: 0
    property int minutesLeft: 0
    width: 320
    spacing: 8

    DetailProgressStrip {
        objectName: "watchProgressStrip"
        width: parent.width
        height: 4
        value: root.fraction
    }
    Text {
        objectName: "timeLeftText"
        textFormat: Text.PlainText
        text: Tr.t("detail_time_left", { n: root.minutesLeft })
        color: AppTheme.colors.textSecondary
        font: AppTheme.textFont(13)
    }
}
