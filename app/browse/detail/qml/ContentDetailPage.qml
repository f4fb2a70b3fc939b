import QtQuick
import QtQuick.Controls
import Tavelin.Kit
import Tavelin.Browse
import Tavelin.RemotePlay

// The route "content-detail" in a narrow window: a header image that fades
// out over the first 200 px the body scrolls, and the body from 45 % of the
// height (a channel's header and body are higher up): the texts, the
// actions, a series' seasons and episodes or a channel's next 24 hours.
Item {
    id: root
    // The page's ContentDetailView.
    property var view: null
    readonly property bool live: view !== null && view.contentType === "live"

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    Item {
        objectName: "compactHeader"
        width: parent.width
        height: parent.height * (root.live ? 0.25 : 0.6)
        opacity: root.view ? root.view.headerOpacity : 1
        visible: root.view !== null && root.view.compactHeaderUrl.length > 0
        ArtworkImage {
            objectName: "compactHeaderImage"
            anchors.fill: parent
            imageUrl: root.view ? root.view.compactHeaderUrl : ""
            secondUrl: root.view ? root.view.posterUrl : ""
            fillMode: root.live ? Image.PreserveAspectFit : Image.PreserveAspectCrop
            fallbackIcon: ""
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.7; color: Qt.rgba(AppTheme.colors.background.r, AppTheme.colors.background.g, AppTheme.colors.background.b, 0.6) }
                GradientStop { position: 0.97; color: AppTheme.colors.background }
                GradientStop { position: 1; color: AppTheme.colors.background }
            }
        }
    }

    Flickable {
        id: body
        objectName: "compactDetailBody"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.y + column.height + 32
        boundsBehavior: Flickable.StopAtBounds
        onContentYChanged: if (root.view) root.view.setScrollOffset(contentY)

        BusyIndicator {
            objectName: "compactDetailLoading"
            visible: root.view !== null && root.view.loading
            running: visible
            x: (body.width - width) / 2
            y: column.y
        }
        Column {
            id: column
            x: 16
            y: root.height * (root.live ? 0.2 : 0.45)
            width: body.width - 32
            spacing: 12
            visible: root.view !== null && !root.view.loading

            Text {
                objectName: "compactTitle"
                width: parent.width
                textFormat: Text.PlainText
                text: root.view ? root.view.title : ""
                color: AppTheme.colors.textPrimary
                font: AppTheme.textFont(24, 700)
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "compactDescription"
                visible: text.length > 0
                width: parent.width
                textFormat: Text.PlainText
                text: root.view ? root.view.description : ""
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(14)
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "compactCast"
                visible: root.view !== null && root.view.cast.length > 0
                width: parent.width
                textFormat: Text.PlainText
                text: root.view ? Tr.t("content_cast") + ": " + root.view.cast : ""
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(13)
                wrapMode: Text.Wrap
            }
            Flow {
                objectName: "compactActions"
                width: parent.width
                spacing: 8
                CompactActionButton {
                    objectName: "compactPlayButton"
                    primary: true
                    icon: "play_arrow"
                    label: Tr.t(root.view ? root.view.primaryLabelKey : "detail_play")
                    onActivated: root.view.play()
                }
                Loader {
                    objectName: "compactPlayOnTvPlace"
                    active: FeatureFlags.remotePlayEnabled
                    visible: item !== null && item.scope.available
                    sourceComponent: PlayOnTvButton {
                        buttonStyle: "icon"
                        requestSource: root.view ? root.view.controller : null
                        onMessageRequested: key => root.view.controller.showMessage(key)
                    }
                }
                ToggleIconButton {
                    objectName: "compactFavoriteToggle"
                    visible: root.view !== null && root.view.showsToggles
                    selected: root.view !== null && root.view.favorite
                    selectedIcon: "favorite"
                    unselectedIcon: "favorite_border"
                    iconSize: 24
                    label: Tr.t(selected ? "detail_favorite_remove" : "detail_add_to_favorites")
                    onActivated: root.view.toggleFavorite()
                }
                ToggleIconButton {
                    objectName: "compactWatchLaterToggle"
                    visible: root.view !== null && root.view.showsWatchLater
                    selected: root.view !== null && root.view.inWatchLater
                    selectedIcon: "check"
                    unselectedIcon: "add"
                    iconSize: 28
                    label: Tr.t(selected ? "detail_watch_later_remove" : "detail_watch_later")
                    onActivated: root.view.toggleWatchLater()
                }
                CompactActionButton {
                    objectName: "compactTrailerButton"
                    visible: root.view !== null && root.view.hasTrailer
                    icon: "videocam"
                    label: Tr.t("detail_trailer")
                    onActivated: root.view.openTrailer()
                }
                CompactActionButton {
                    objectName: "compactRemoveFromHistoryButton"
                    visible: root.view !== null && root.view.hasProgressEntry
                    icon: "delete_outline"
                    label: Tr.t("detail_remove_from_history")
                    onActivated: root.view.removeFromHistory()
                }
            }

            Column {
                objectName: "compactSeriesSection"
                visible: root.view !== null && root.view.contentType === "series" && root.view.seasons.length > 0
                width: parent.width
                spacing: 8
                topPadding: 8
                CompactSectionTitle { text: Tr.t("detail_seasons") }
                SeasonChipRow {
                    objectName: "compactSeasonChips"
                    width: parent.width
                    seasons: root.view ? root.view.seasons : []
                    selectedSeason: root.view ? root.view.selectedSeason : 1
                    onSeasonSelected: (season) => root.view.selectSeason(season)
                }
                CompactSectionTitle { text: Tr.t("detail_episodes") }
                Grid {
                    id: episodeGrid
                    objectName: "compactEpisodeGrid"
                    readonly property real tileWidth: (width - columnSpacing) / 2
                    width: parent.width
                    columns: 2
                    columnSpacing: 12
                    rowSpacing: 12
                    Repeater {
                        model: root.view ? root.view.episodes : null
                        EpisodeTile {
                            required property int index
                            required label
                            required artworkUrl
                            required progress
                            objectName: "compactEpisode-" + index
                            width: episodeGrid.tileWidth
                            height: width / 0.75
                            onActivated: root.view.playEpisodeAt(index)
                        }
                    }
                }
            }

            CompactSchedule {
                objectName: "compactSchedule"
                visible: root.live && root.view.showsComingSchedule
                width: parent.width
                view: root.view
            }
        }
    }

    ActivatableSurface {
        id: backButton
        objectName: "compactBackButton"
        x: 4
        y: 4
        implicitWidth: 48
        implicitHeight: 48
        Accessible.name: Tr.t("button_back")
        onActivated: if (root.view) root.view.goBack()
        background: Rectangle {
            radius: width / 2
            color: Qt.rgba(AppTheme.colors.surface.r, AppTheme.colors.surface.g, AppTheme.colors.surface.b, 0.55)
            FocusRing { target: backButton; targetRadius: width / 2 }
        }
        contentItem: AppIcon {
            name: "chevron_left"
            size: 28
        }
    }
}
