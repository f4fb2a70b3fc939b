import QtQuick
import Tavelin.Kit

// Every shared element once, for the screen tests and a screenshot.
Rectangle {
    id: gallery
    objectName: "gallery"
    width: 1280
    height: 820
    color: AppTheme.colors.background

    component Caption: Text {
        color: AppTheme.colors.textMuted
        font: AppTheme.font("labelMedium")
    }

    Row {
        x: 24
        y: 24
        spacing: 32

        Column {
            width: 380
            spacing: 16
            Caption { text: "BrandMark (30 / 21 / 8)" }
            BrandMark { objectName: "brandMark"; iconSize: 30; titleSize: 21; gap: 8 }
            Caption { text: "AppButton: primary, secondary, loading" }
            Row {
                spacing: 12
                AppButton { objectName: "primaryButton"; primary: true; icon: "play_arrow"; label: "Play" }
                AppButton { objectName: "secondaryButton"; icon: "add"; label: "Add" }
                AppButton { objectName: "loadingButton"; primary: true; loading: true; icon: "refresh"; label: "Saving" }
            }
            Caption { text: "CircleIconToggle: on, off" }
            Row {
                spacing: 12
                CircleIconToggle { objectName: "toggleOn"; toggled: true; toggledIcon: "favorite"; untoggledIcon: "favorite_border"; tooltip: "Favourite" }
                CircleIconToggle { objectName: "toggleOff"; toggled: false; toggledIcon: "bookmark"; untoggledIcon: "bookmark_border"; tooltip: "Watch later" }
            }
            Caption { text: "Type scale" }
            Column {
                spacing: 4
                Repeater {
                    model: ["displaySmall", "headlineMedium", "titleLarge", "bodyMedium", "labelSmall"]
                    Text {
                        required property string modelData
                        text: modelData
                        color: AppTheme.scheme.onSurface
                        font: AppTheme.font(modelData)
                    }
                }
            }
            Caption { text: "ErrorStateView" }
            ErrorStateView {
                objectName: "errorState"
                width: 380
                height: 200
                message: "The channel list could not be loaded."
                retryLabel: "Retry"
            }
        }

        Column {
            width: 360
            spacing: 16
            Caption { text: "LogoTile: logo fallback, keyboard focus" }
            Row {
                spacing: 16
                LogoTile { objectName: "logoTile"; width: 160; height: 120; title: "News 24 HD"; logoUrl: "" }
                LogoTile { objectName: "logoTileFocused"; width: 160; height: 120; title: "Sports One"; logoUrl: "" }
            }
            Caption { text: "ArtworkImage fallback" }
            ArtworkImage { objectName: "artwork"; width: 120; height: 180; imageUrl: ""; secondUrl: ""; fallbackIcon: "movie" }
            Caption { text: "EmptyStateView with and without subtitle" }
            Row {
                spacing: 8
                EmptyStateView { objectName: "emptyWithSubtitle"; width: 176; icon: "search_off"; title: "No results"; subtitle: "Try another word" }
                EmptyStateView { objectName: "emptyPlain"; width: 176; icon: "inbox"; title: "Nothing yet" }
            }
        }

        Column {
            width: 420
            spacing: 16
            Caption { text: "SkeletonGrid (3 columns, 18 blocks)" }
            SkeletonGrid {
                objectName: "skeleton"
                width: 420
                height: 560
                columnCount: 3
                clip: true
            }
        }
    }

    SnackHost {
        id: snacks
        objectName: "gallerySnacks"
    }
    // The test gives the keyboard focus to one element after another.
    Component.onCompleted: snacks.showSnackMessage("Snack bar: a new message replaces the one on screen", 600000, null, "Retry", null)
}
