import QtQuick
import Tavelin.Kit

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
    // Corner radius of the placeholder and the fallback box, for artwork inside
    // a rounded frame; with roundTopOnly the bottom corners stay square (a
    // caption below).
    property real radius: 0
    property bool roundTopOnly: false

    component Box: Rectangle {
        id: box
        property bool squareBottom: false
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(parent.height, box.radius)
            visible: box.squareBottom && box.radius > 0
            color: box.color
        }
    }

    property string currentSource: ArtworkRules.firstSource(imageUrl, secondUrl)
    readonly property bool showingFallback: currentSource.length === 0
    readonly property int effectiveDecodeWidth: decodeWidth > 0 ? decodeWidth : ArtworkRules.decodeWidth(width - 2 * padding)

    onImageUrlChanged: currentSource = ArtworkRules.firstSource(imageUrl, secondUrl)
    onSecondUrlChanged: currentSource = ArtworkRules.firstSource(imageUrl, secondUrl)

    Box {
        objectName: "artworkPlaceholder"
        radius: root.radius
        squareBottom: root.roundTopOnly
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
        source: ArtworkRules.cachedSource(root.currentSource)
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
    Box {
        objectName: "artworkFallback"
        radius: root.radius
        squareBottom: root.roundTopOnly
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
