import QtQuick
import Tavelin.Kit

// The year, genre and director (a channel's language), after the rating when
// there is one, separated by dots; nothing at all when there is neither.
Flow {
    id: root
    property var items: []
    property string ratingText
    readonly property bool empty: items.length === 0 && ratingText.length === 0
    visible: !empty
    spacing: 8

    Row {
        objectName: "metaRating"
        visible: root.ratingText.length > 0
        spacing: 4
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "star"
            size: 18
            color: AppTheme.status.warning
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.ratingText
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(14, 600)
        }
    }
    Repeater {
        model: root.items
        Row {
            required property string modelData
            required property int index
            spacing: 8
            Text {
                visible: index > 0 || root.ratingText.length > 0
                textFormat: Text.PlainText
                text: "·"
                color: AppTheme.colors.textMuted
                font: AppTheme.textFont(14)
            }
            Text {
                objectName: "metaItem"
                textFormat: Text.PlainText
                text: modelData
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(14)
            }
        }
    }
}
