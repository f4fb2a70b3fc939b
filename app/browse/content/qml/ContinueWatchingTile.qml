import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// A fixed-width tile of a continue-watching row: artwork, the watched part
// and the title.
ActivatableSurface {
    id: root
    property string title
    property string imageUrl
    property string placeholderIcon: "movie"
    // 0 to 1; below 0 for none.
    property real progress: -1
    readonly property bool hasProgress: progress >= 0

    implicitWidth: 172
    Accessible.name: hasProgress ? Tr.t("continue_watching_semantics", { title: title, percent: String(Math.round(progress * 100)) }) : title

    Component {
        id: placeholder
        Rectangle {
            color: AppTheme.status.artworkBackground
            AppIcon {
                anchors.centerIn: parent
                name: root.placeholderIcon
                size: 40
                color: AppTheme.status.artworkIcon
            }
        }
    }
    contentItem: Column {
        width: 160
        Rectangle {
            width: 160
            height: 140
            radius: 8
            clip: true
            color: AppTheme.status.artworkBackground
            CachedArtworkImage {
                anchors.fill: parent
                url: root.imageUrl
                errorView: placeholder
            }
        }
        Item { width: 1; height: 8 }
        Rectangle {
            visible: root.hasProgress
            width: 160
            height: 4
            radius: 2
            color: AppTheme.colors.surface
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, root.progress))
                height: 4
                radius: 2
                color: AppTheme.scheme.primary
            }
        }
        Item { width: 1; height: 6; visible: root.hasProgress }
        Text {
            width: 160
            textFormat: Text.PlainText
            text: root.title
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(13, 500)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
