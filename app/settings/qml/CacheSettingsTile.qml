import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// How much room the artwork takes, with a controller of its own that
// measures once when the row is built; a tap asks, then clears the artwork
// and the selected account's cached catalogue.
ActivatableSurface {
    id: root
    readonly property bool clearing: cache.clearing

    topPadding: 10
    bottomPadding: 10
    Accessible.name: Tr.t("settings_cache_title")
    onActivated: cache.confirmAndClear()

    CacheSettingsTileModel {
        id: cache
    }

    background: Rectangle {
        radius: 6
        color: root.highlighted && !root.clearing ? AppTheme.colors.surfaceRaised : "transparent"
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: Item {
        implicitHeight: Math.max(texts.implicitHeight, 24)
        AppIcon {
            id: icon
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            name: "cleaning_services"
            size: 22
            color: AppTheme.colors.textSecondary
        }
        Column {
            id: texts
            anchors.left: icon.right
            anchors.leftMargin: 14
            anchors.right: spinner.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: Tr.t("settings_cache_title")
                color: AppTheme.colors.textPrimary
                font: AppTheme.textFont(15, 500)
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                objectName: "cacheSubtitle"
                visible: cache.subtitleKey.length > 0
                width: parent.width
                text: cache.subtitleKey.length > 0 ? Tr.t(cache.subtitleKey, { size: cache.sizeText }) : ""
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(13)
                wrapMode: Text.Wrap
            }
        }
        Spinner {
            id: spinner
            objectName: "cacheSpinner"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            size: 20
            visible: root.clearing
            running: root.clearing
            color: AppTheme.colors.accent
        }
    }
}
