import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The compact home's spotlight: a page per picked title, moving on by
// itself every 6 s, with a dot per page when there are several.
Column {
    id: root
    property var items: []
    signal selected(var item, int index)
    readonly property alias currentIndex: carouselState.currentIndex
    visible: items.length > 0
    height: visible ? implicitHeight : 0
    spacing: 0

    HeroCarouselState { id: carouselState }
    onItemsChanged: carouselState.setItemCount(items.length)
    Component.onCompleted: { carouselState.setItemCount(items.length); carouselState.setAttached(true) }
    Component.onDestruction: carouselState.release()

    Text {
        objectName: "heroTitle"
        x: 16
        height: 40
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        text: Tr.t("spotlight_title")
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(20, 700)
    }
    ListView {
        id: pages
        objectName: "heroPages"
        width: root.width
        height: 200
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: root.items
        onCurrentIndexChanged: carouselState.settle(currentIndex)
        delegate: Item {
            required property var modelData
            required property int index
            width: pages.width
            height: pages.height
            HeroCard {
                objectName: "heroCard-" + index
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                slide: modelData
                onActivated: root.selected(modelData, index)
            }
        }
        Connections {
            target: carouselState
            function onJumpRequested(page) { pages.positionViewAtIndex(page, ListView.Beginning); pages.currentIndex = page }
        }
    }
    Item {
        width: root.width
        height: 18
        visible: root.items.length >= 2
        Row {
            objectName: "heroDots"
            anchors.centerIn: parent
            Repeater {
                model: root.items.length
                Rectangle {
                    required property int index
                    readonly property bool current: index === carouselState.currentIndex
                    width: current ? 18 : 6
                    height: 6
                    radius: 3
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    color: current ? AppTheme.colors.accent : AppTheme.colors.textMuted
                    opacity: current ? 1 : 0.4
                    Behavior on width { NumberAnimation { duration: 200 } }
                    Behavior on color { ColorAnimation { duration: 200 } }
                }
            }
            // 3 px on each side of every dot.
            spacing: 6
        }
    }
    Item { width: 1; height: 16 }
}
