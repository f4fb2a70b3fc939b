import QtQuick
import QtQuick.Controls
import Tavelin.Kit
import Tavelin.Browse

// The route "content-detail" on a wide window: the hero, then a series'
// seasons and episodes or a channel's schedule, in one scrolling column.
// Escape, the mouse's back button and the floating arrow all go back. A
// narrow window shows the compact page instead.
PageBase {
    id: page
    objectName: "contentDetailPage"
    readonly property alias view: detail
    readonly property real windowHeight: Window.height > 0 ? Window.height : height
    readonly property bool narrow: NarrowLayout.applies(width)

    ContentDetailView {
        id: detail
        controller: page.controller
    }

    Component.onCompleted: if (!narrow) hero.playButton.forceActiveFocus(Qt.OtherFocusReason)

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }

    FocusScope {
        id: body
        anchors.fill: parent
        visible: !page.narrow
        focus: !page.narrow
        Keys.onEscapePressed: (event) => {
            event.accepted = true
            detail.goBack()
        }

        Flickable {
            id: scroller
            objectName: "detailScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: DesktopScrollBar {}

            Column {
                id: column
                width: scroller.width

                DetailHero {
                    id: hero
                    objectName: "detailHero"
                    width: parent.width
                    height: detail.heroHeight(page.windowHeight)
                    view: detail
                }
                Column {
                    objectName: "seriesSection"
                    visible: detail.contentType === "series"
                    x: 48
                    width: parent.width - 96
                    topPadding: 32
                    spacing: 28
                    SeasonSelector {
                        objectName: "seasonSelector"
                        width: parent.width
                        view: detail
                    }
                    EpisodeSection {
                        objectName: "episodeSection"
                        width: parent.width
                        view: detail
                    }
                }
                ChannelSchedule {
                    objectName: "channelSchedule"
                    x: 48
                    width: parent.width - 96
                    view: detail
                    topPadding: 32
                }
                Item {
                    width: 1
                    height: 48
                }
            }
        }

        ActivatableSurface {
            id: backButton
            objectName: "backButton"
            x: 20
            y: 20
            implicitWidth: 44
            implicitHeight: 44
            Accessible.name: Tr.t("button_back")
            onActivated: detail.goBack()
            AppToolTip {
                visible: backButton.highlighted
                text: Tr.t("button_back")
            }
            background: Rectangle {
                radius: width / 2
                color: Qt.rgba(AppTheme.colors.surface.r, AppTheme.colors.surface.g, AppTheme.colors.surface.b, 0.55)
                FocusRing { target: backButton; targetRadius: width / 2 }
            }
            contentItem: AppIcon {
                name: "arrow_back"
                size: 24
            }
        }
    }

    Loader {
        objectName: "compactDetail"
        anchors.fill: parent
        active: page.narrow
        focus: active
        sourceComponent: ContentDetailPage { view: detail }
    }

    // The mouse's back button, anywhere on the page.
    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: detail.goBack()
    }

    SnackHost {
        id: snacks
        objectName: "detailSnacks"
    }
    Connections {
        target: page.controller
        function onSnackRequested(key) {
            snacks.showSnackMessage(Tr.t(key))
        }
    }
}
