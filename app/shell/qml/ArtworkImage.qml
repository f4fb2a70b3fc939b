import QtQuick
import Tavelin

// Artwork with its fallbacks: the image, else the second address, else the
// fallback icon; decoded at about twice the shown width.
Item {
    id: root
    property string imageUrl
    property string secondUrl
    property string fallbackIcon: "image"
    property int fillMode: Image.PreserveAspectCrop
    property int horizontalAlignment: Image.AlignHCenter
    property int verticalAlignment: Image.AlignVCenter
    property real padding: 0
    // 0: from the width at layout time.
    property int decodeWidth: 0

    property string currentSource: ArtworkRules.firstSource(imageUrl, secondUrl)
    readonly property bool showingFallback: currentSource.length === 0
    readonly property int effectiveDecodeWidth: decodeWidth > 0 ? decodeWidth : ArtworkRules.decodeWidth(width - 2 * padding)

    onImageUrlChanged: currentSource = ArtworkRules.firstSource(imageUrl, secondUrl)
    onSecondUrlChanged: currentSource = ArtworkRules.firstSource(imageUrl, secondUrl)

    Rectangle {
        objectName: "artworkPlaceholder"
        anchors.fill: parent
        visible: !root.showingFallback && image.status !== Image.Ready
        color: AppTheme.colors.surfaceRaised
    }
    Image {
        id: image
        objectName: "artworkImage"
        anchors.fill: parent
        anchors.margins: root.padding
        visible: !root.showingFallback
        source: root.currentSource
        asynchronous: true
        cache: true
        fillMode: root.fillMode
        horizontalAlignment: root.horizontalAlignment
        verticalAlignment: root.verticalAlignment
        sourceSize.width: root.effectiveDecodeWidth
        onStatusChanged: {
            if (status === Image.Error)
                root.currentSource = ArtworkRules.sourceAfterFailure(root.imageUrl, root.secondUrl, root.currentSource)
        }
    }
    Rectangle {
        objectName: "artworkFallback"
        anchors.fill: parent
        visible: root.showingFallback
        color: AppTheme.colors.surface
        AppIcon {
            anchors.centerIn: parent
            name: root.fallbackIcon
            size: 40
            color: AppTheme.colors.textMuted
        }
    }
}
