import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The top of the detail page: the backdrop (a channel's logo) behind two
// fades in the background colour, and at the bottom left the title, the meta
// line, the plot, the cast and the actions.
Item {
    id: root
    property var view
    readonly property Item playButton: actions.playButton
    readonly property bool live: view !== null && view.contentType === "live"
    clip: true

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    Item {
        objectName: "channelLogoBox"
        visible: root.live
        anchors.top: parent.top
        anchors.right: parent.right
        width: parent.width * 0.42
        height: parent.height * 0.7
        ArtworkImage {
            objectName: "channelLogo"
            anchors.fill: parent
            imageUrl: root.view ? root.view.backdropUrl : ""
            fallbackIcon: "live_tv"
            fillMode: Image.PreserveAspectFit
            padding: 48
        }
    }
    Item {
        objectName: "backdropBox"
        visible: !root.live && root.view !== null && root.view.backdropUrl.length > 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: parent.width * 0.68
        ArtworkImage {
            objectName: "backdropImage"
            anchors.fill: parent
            imageUrl: root.view ? root.view.backdropUrl : ""
            secondUrl: root.view ? root.view.posterUrl : ""
            fallbackIcon: "image_not_supported"
        }
    }
    // From the left edge, so the text stays readable over any picture.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: AppTheme.colors.background }
            GradientStop { position: 0.42; color: Qt.rgba(AppTheme.colors.background.r, AppTheme.colors.background.g, AppTheme.colors.background.b, 0.85) }
            GradientStop { position: 0.95; color: "transparent" }
        }
    }
    // From the bottom edge, into the page below.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.4; color: "transparent" }
            GradientStop { position: 1; color: AppTheme.colors.background }
        }
    }

    Column {
        id: info
        objectName: "detailInfoBlock"
        anchors.left: parent.left
        anchors.leftMargin: 48
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        width: Math.min(620, root.width - 96)
        spacing: 14

        Text {
            objectName: "detailTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: root.view ? root.view.title : ""
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(44, 800)
            lineHeight: 1.1
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        DetailMetaLine {
            objectName: "detailMetaLine"
            width: parent.width
            items: root.view ? root.view.metaItems : []
            ratingText: root.view ? root.view.ratingText : ""
        }
        Text {
            objectName: "detailDescription"
            visible: text.length > 0
            width: parent.width
            textFormat: Text.PlainText
            text: root.view ? root.view.description : ""
            color: AppTheme.colors.textSecondary
            font: AppTheme.textFont(15)
            lineHeight: 1.5
            wrapMode: Text.Wrap
            maximumLineCount: 5
            elide: Text.ElideRight
        }
        Text {
            objectName: "detailCast"
            visible: root.view !== null && root.view.cast.length > 0
            width: parent.width
            textFormat: Text.PlainText
            text: root.view ? Tr.t("content_cast") + ": " + root.view.cast : ""
            color: AppTheme.colors.textMuted
            font: AppTheme.textFont(13)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        DetailActionRow {
            id: actions
            objectName: "detailActionRow"
            width: parent.width
            view: root.view
        }
        WatchProgressLine {
            objectName: "watchProgressLine"
            visible: root.view !== null && root.view.showsProgressLine
            fraction: root.view ? root.view.progressFraction : 0
            minutesLeft: root.view ? root.view.minutesLeft : 0
        }
    }
}
