import QtQuick
import Tavelin.Kit

// A network image read through the artwork cache, decoded at about twice its
// laid-out width; nothing while it loads, the error view when it cannot be
// shown.
Item {
    id: root
    property string url
    property int fillMode: Image.PreserveAspectCrop
    property int horizontalAlignment: Image.AlignHCenter
    property int verticalAlignment: Image.AlignVCenter
    property Component errorView
    readonly property bool failed: url.length === 0 || image.status === Image.Error

    Image {
        id: image
        anchors.fill: parent
        source: root.url.length > 0 ? ArtworkRules.cachedSource(root.url) : ""
        asynchronous: true
        fillMode: root.fillMode
        horizontalAlignment: root.horizontalAlignment
        verticalAlignment: root.verticalAlignment
        sourceSize.width: ArtworkRules.decodeWidth(root.width)
        visible: status === Image.Ready
    }
    Loader {
        anchors.fill: parent
        active: root.failed && root.errorView !== null
        sourceComponent: root.errorView
    }
}
