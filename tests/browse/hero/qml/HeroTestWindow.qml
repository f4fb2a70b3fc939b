import QtQuick
import QtQuick.Window
import Tavelin.Kit
import Tavelin.Browse

Window {
    width: 412
    height: 320
    visible: true
    color: AppTheme.colors.background
    property alias hero: carousel
    property var picked: null

    HeroCarousel {
        id: carousel
        objectName: "hero"
        y: 16
        width: parent.width
        onSelected: (item) => picked = item
    }
}
