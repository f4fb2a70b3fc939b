import QtQuick
import Qt5Compat.GraphicalEffects
import Tavelin.Kit

// One spotlight slide: the backdrop (else the poster) blurred under a
// gradient, the poster, the kind, the title, year and genre, the
// description and a play button. The whole card opens the title.
ActivatableSurface {
    id: root
    property var slide: ({})
    readonly property string backdropSource: slide.backdropUrl || slide.posterUrl || ""
    readonly property string meta: [slide.year || "", slide.genre || ""].filter(part => part.length > 0).join("  ·  ")
    Accessible.name: slide.title || ""

    background: Rectangle {
        radius: 14
        color: AppTheme.colors.surface
        clip: true
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: root.width; height: root.height; radius: 14 }
        }
        Image {
            id: backdrop
            anchors.fill: parent
            visible: false
            source: root.backdropSource
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        GaussianBlur {
            anchors.fill: parent
            visible: root.backdropSource.length > 0
            source: backdrop
            radius: 20
            samples: 41
        }
        Rectangle {
            anchors.fill: parent
            visible: root.backdropSource.length > 0
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(AppTheme.colors.surface.r, AppTheme.colors.surface.g, AppTheme.colors.surface.b, 0.82) }
                GradientStop { position: 1; color: Qt.rgba(AppTheme.colors.surface.r, AppTheme.colors.surface.g, AppTheme.colors.surface.b, 0.62) }
            }
        }
        FocusRing { target: root; targetRadius: 14 }
    }
    contentItem: Item {
        ArtworkImage {
            id: poster
            objectName: "heroPoster"
            x: 14
            y: 14
            height: parent.height - 28
            width: height * 2 / 3
            imageUrl: root.slide.posterUrl || ""
            fallbackIcon: "movie"
            radius: 8
        }
        Column {
            anchors.left: poster.right
            anchors.leftMargin: 14
            anchors.right: parent.right
            anchors.rightMargin: 14
            y: 14
            height: parent.height - 28
            spacing: 4
            Text {
                objectName: "heroLabel"
                textFormat: Text.PlainText
                text: Tr.t(root.slide.labelKey || "search_content_movie").toUpperCase()
                color: AppTheme.colors.accent
                font: AppTheme.textFont(10, 700, 0.8)
            }
            Text {
                objectName: "heroSlideTitle"
                width: parent.width
                textFormat: Text.PlainText
                text: root.slide.title || ""
                color: AppTheme.colors.textPrimary
                font: AppTheme.textFont(17, 700)
                lineHeight: 1.15
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Text {
                objectName: "heroMeta"
                width: parent.width
                visible: root.meta.length > 0
                textFormat: Text.PlainText
                text: root.meta
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(12)
                elide: Text.ElideRight
            }
            Text {
                objectName: "heroDescription"
                width: parent.width
                height: Math.max(0, parent.height - y - play.height - 4)
                visible: (root.slide.description || "").length > 0
                textFormat: Text.PlainText
                text: root.slide.description || ""
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(12.5)
                lineHeight: 1.3
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
        }
        Rectangle {
            id: play
            objectName: "heroPlay"
            anchors.left: poster.right
            anchors.leftMargin: 14
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            width: playRow.implicitWidth + 28
            height: 34
            radius: 17
            color: AppTheme.colors.accent
            Row {
                id: playRow
                anchors.centerIn: parent
                spacing: 6
                AppIcon { name: "play_arrow"; size: 18; color: AppTheme.colors.onAccent; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: Tr.t("detail_play")
                    color: AppTheme.colors.onAccent
                    font: AppTheme.textFont(13, 600)
                }
            }
        }
    }
}
