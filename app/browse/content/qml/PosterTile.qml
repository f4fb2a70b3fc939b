import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// A plain poster with an optional title, for the compact grids and the
// player's episode panel.
ActivatableSurface {
    id: root
    property string imageUrl
    property string placeholderIcon: "movie"
    property string title
    readonly property string shownTitle: title.trim()

    Accessible.role: shownTitle.length > 0 ? Accessible.Button : Accessible.NoRole
    Accessible.name: shownTitle

    Component {
        id: placeholder
        Rectangle {
            objectName: "posterTilePlaceholder"
            color: AppTheme.status.artworkBackground
            Column {
                anchors.centerIn: parent
                width: parent.width - 16
                spacing: 8
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: root.placeholderIcon
                    size: root.shownTitle.length > 0 ? 28 : 40
                    color: AppTheme.status.artworkIcon
                }
                Text {
                    width: parent.width
                    visible: root.shownTitle.length > 0
                    textFormat: Text.PlainText
                    text: root.shownTitle
                    color: AppTheme.colors.textSecondary
                    font: AppTheme.textFont(12, 500)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }
        }
    }
    contentItem: Rectangle {
        radius: 8
        clip: true
        color: AppTheme.status.artworkBackground
        CachedArtworkImage {
            anchors.fill: parent
            visible: root.imageUrl.length > 0
            url: root.imageUrl
            errorView: placeholder
        }
        Loader {
            anchors.fill: parent
            active: root.imageUrl.length === 0
            sourceComponent: placeholder
        }
    }
}
