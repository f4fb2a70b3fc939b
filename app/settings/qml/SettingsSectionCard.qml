import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// A settings section: its title in capitals over its body, in an outlined card.
Rectangle {
    id: root
    property string titleKey
    default property alias body: bodyColumn.data
    property real bodySpacing: 14

    implicitHeight: content.implicitHeight + 40
    radius: 8
    color: AppTheme.colors.surface
    border.width: 1
    border.color: AppTheme.colors.border

    Column {
        id: content
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 16
        Text {
            textFormat: Text.PlainText
            objectName: "sectionTitle"
            width: parent.width
            text: Tr.upper(root.titleKey)
            color: AppTheme.colors.textSecondary
            font: AppTheme.textFont(12, 700, 1.0)
            elide: Text.ElideRight
        }
        Column {
            id: bodyColumn
            width: parent.width
            spacing: root.bodySpacing
        }
    }
}
