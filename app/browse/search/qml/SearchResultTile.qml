import QtQuick
import Tavelin.Kit

// A result: the artwork above the title; a channel's logo is fitted inside
// with a margin, and without artwork the kind's icon stands in.
ActivatableSurface {
    id: root
    property var tile: ({})
    Accessible.name: tile.title || ""

    contentItem: Item {
        Rectangle {
            id: frame
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: caption.top
            anchors.bottomMargin: 6
            radius: 8
            color: AppTheme.colors.surfaceRaised
            border.width: root.highlighted ? 2 : 0
            border.color: AppTheme.colors.accent
            clip: true
            ArtworkImage {
                objectName: "searchTileArtwork"
                anchors.fill: parent
                anchors.margins: root.tile.logo ? 16 : 0
                imageUrl: root.tile.artworkUrl || ""
                fallbackIcon: root.tile.kindIcon || "movie"
                fillMode: root.tile.logo ? Image.PreserveAspectFit : Image.PreserveAspectCrop
                radius: root.tile.logo ? 0 : 8
            }
            FocusRing { target: root; targetRadius: 8 }
        }
        Text {
            id: caption
            objectName: "searchTileTitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            textFormat: Text.PlainText
            text: root.tile.title || ""
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(12, 500)
            elide: Text.ElideRight
        }
    }
}
