import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The route "favorites": the favourite films, series and channels of the
// selected account, each kind in its own section, as the app-wide list
// holds them now.
PageBase {
    id: page
    objectName: "favoritesPage"
    readonly property var screen: controller
    readonly property string status: screen ? screen.status : "initial"

    Component.onCompleted: body.forceActiveFocus()

    FocusScope {
        id: body
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: (event) => {
            event.accepted = true
            if (page.screen)
                page.screen.goBack()
        }

        Rectangle {
            anchors.fill: parent
            color: AppTheme.colors.background
        }

        Item {
            id: headerBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 68

            ActivatableSurface {
                id: backButton
                objectName: "backButton"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 44
                implicitHeight: 44
                Accessible.name: Tr.t("button_back")
                onActivated: if (page.screen) page.screen.goBack()
                background: Rectangle {
                    radius: width / 2
                    color: backButton.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
                    FocusRing { target: backButton; targetRadius: width / 2 }
                }
                contentItem: AppIcon {
                    name: "chevron_left"
                    size: 28
                }
            }
            Text {
                objectName: "pageTitle"
                anchors.left: backButton.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: Tr.t("favorites_title")
                color: AppTheme.colors.textPrimary
                font: AppTheme.font("headlineSmall")
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: AppTheme.colors.border
            }
        }

        Item {
            id: content
            anchors.top: headerBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            Spinner {
                objectName: "loadingIndicator"
                anchors.centerIn: parent
                visible: page.status === "initial" || page.status === "loading"
                running: visible
                size: 36
                strokeWidth: 3
                color: AppTheme.colors.accent
            }
            Text {
                objectName: "errorText"
                anchors.centerIn: parent
                width: Math.min(560, parent.width - 48)
                visible: page.status === "error"
                textFormat: Text.PlainText
                text: page.screen ? page.screen.errorMessage : ""
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(16)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "emptyText"
                anchors.centerIn: parent
                width: Math.min(560, parent.width - 48)
                visible: page.status === "loaded" && page.screen.empty
                textFormat: Text.PlainText
                text: Tr.t("favorites_empty")
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(16)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Flickable {
                id: sections
                objectName: "favoriteSections"
                anchors.fill: parent
                visible: page.status === "loaded" && !page.screen.empty
                contentHeight: column.height + 48
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: column
                    x: 24
                    y: 24
                    width: sections.width - 48
                    spacing: 16

                    Repeater {
                        model: [
                            { type: "movie", key: "nav_movies", icon: "movie" },
                            { type: "series", key: "nav_series", icon: "tv" },
                            { type: "live", key: "nav_tv", icon: "live_tv" }
                        ]
                        FavoritesSection {
                            required property var modelData
                            objectName: "section-" + modelData.type
                            width: column.width
                            height: implicitHeight
                            title: Tr.t(modelData.key)
                            placeholderIcon: modelData.icon
                            items: !page.screen ? null : modelData.type === "movie" ? page.screen.movies
                                 : modelData.type === "series" ? page.screen.series : page.screen.channels
                            onOpened: (row) => page.screen.openItem(modelData.type, row)
                        }
                    }
                }
            }
        }
    }
}
