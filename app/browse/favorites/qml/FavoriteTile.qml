import QtQuick
import Tavelin.Kit

// A favourite in its section: the artwork (the section's icon without one)
// over the title, 160 px wide. Lit while pointed at or focused.
ActivatableSurface {
    id: root
    property string title
    property string artworkUrl
    property string placeholderIcon: "movie"
    implicitWidth: 160
    Accessible.name: title

    contentItem: Item {
        Rectangle {
            id: frame
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: caption.top
            anchors.bottomMargin: 8
            radius: 8
            color: AppTheme.colors.surface
            border.width: root.highlighted ? 2 : 1
            border.color: root.highlighted ? AppTheme.colors.accent : AppTheme.colors.border
            Behavior on border.color { ColorAnimation { duration: 140 } }
            ArtworkImage {
                objectName: "favoriteArtwork"
                anchors.fill: parent
                anchors.margins: 2
                imageUrl: root.artworkUrl
                fallbackIcon: root.placeholderIcon
                radius: 6
            }
            FocusRing { target: root; targetRadius: 8 }
        }
        Text {
            id: caption
            objectName: "favoriteTitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            textFormat: Text.PlainText
            text: root.title
            color: root.highlighted ? AppTheme.colors.textPrimary : AppTheme.colors.textSecondary
            font: AppTheme.textFont(13, 500)
            elide: Text.ElideRight
        }
    }
}
