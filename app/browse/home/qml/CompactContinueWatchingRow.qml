import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// What the user is watching, as one scrolling row; no space without any.
Column {
    id: root
    // Each {title, imageUrl, progress}.
    property var items: []
    property string placeholderIcon: "movie"
    signal selected(int index)
    visible: items.length > 0
    height: visible ? implicitHeight : 0

    Text {
        objectName: "compactContinueTitle"
        height: 40
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        text: Tr.t("continue_watch")
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(20, 700)
    }
    ListView {
        objectName: "compactContinueRow"
        width: root.width
        height: 200
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.items
        delegate: ContinueWatchingTile {
            required property var modelData
            required property int index
            objectName: "compactContinue-" + index
            title: modelData.title
            imageUrl: modelData.imageUrl
            progress: modelData.progress
            placeholderIcon: root.placeholderIcon
            onActivated: root.selected(index)
        }
    }
}
