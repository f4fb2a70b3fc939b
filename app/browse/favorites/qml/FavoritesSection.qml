import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// One kind of favourites as an expandable card, open at first: the title and
// the count in its header, then a row of tiles or a line when it has none.
Rectangle {
    id: root
    property string title
    property string placeholderIcon
    property var items: null
    property bool expanded: true
    readonly property int count: tiles.count
    signal opened(int row)

    implicitHeight: header.height + (expanded ? body.height + 16 : 0)
    radius: 12
    color: AppTheme.colors.surface
    border.width: 1
    border.color: AppTheme.colors.border
    clip: true

    ActivatableSurface {
        id: header
        objectName: "sectionHeader"
        width: parent.width
        height: 56
        Accessible.name: root.title
        onActivated: root.expanded = !root.expanded
        background: Rectangle {
            radius: 12
            color: header.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
        }
        contentItem: Item {
            Text {
                objectName: "sectionTitle"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: root.title
                color: AppTheme.colors.textPrimary
                font: AppTheme.textFont(18, 700)
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    objectName: "sectionCount"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: String(root.count)
                    color: AppTheme.colors.textSecondary
                    font: AppTheme.textFont(14, 600)
                }
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.expanded ? "expand_less" : "expand_more"
                    size: 22
                    color: AppTheme.colors.textSecondary
                }
            }
        }
    }
    Item {
        id: body
        visible: root.expanded
        anchors.top: header.bottom
        x: 20
        width: parent.width - 40
        height: tiles.count > 0 ? 200 : emptyText.implicitHeight + 8

        Text {
            id: emptyText
            objectName: "sectionEmpty"
            visible: tiles.count === 0
            width: parent.width
            textFormat: Text.PlainText
            text: Tr.t("favorites_section_empty")
            color: AppTheme.colors.textMuted
            font: AppTheme.textFont(14)
            horizontalAlignment: Text.AlignLeft
        }
        ListView {
            id: tiles
            objectName: "sectionTiles"
            anchors.fill: parent
            visible: count > 0
            orientation: ListView.Horizontal
            spacing: 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.items
            delegate: FavoriteTile {
                required property int index
                required title
                required artworkUrl
                objectName: "favoriteTile-" + index
                width: 160
                height: tiles.height
                placeholderIcon: root.placeholderIcon
                onActivated: root.opened(index)
            }
        }
    }
}
