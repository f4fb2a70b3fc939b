import QtQuick
import Tavelin.Kit

// The page of the narrow forms: a scrolling page with a centred raised card,
// at most 400 wide, holding the content with 24 of space inside.
Flickable {
    id: root
    default property alias content: cardColumn.data
    readonly property real cardPadding: 24

    contentHeight: card.height + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Rectangle {
        parent: root
        z: -1
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    Rectangle {
        id: card
        objectName: "narrowCard"
        x: (root.width - width) / 2
        y: Math.max(24, (root.height - height) / 2)
        width: Math.min(400, root.width - 32)
        height: cardColumn.implicitHeight + 2 * root.cardPadding
        radius: 12
        color: AppTheme.colors.surface
        border.width: 1
        border.color: AppTheme.colors.border
        Column {
            id: cardColumn
            x: root.cardPadding
            y: root.cardPadding
            width: parent.width - 2 * root.cardPadding
        }
    }
}
