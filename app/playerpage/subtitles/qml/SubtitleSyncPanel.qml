import QtQuick
import Tavelin.Kit
import Tavelin.PlayerPage

// Shifts the online subtitle in time while the video stays in view.
BottomSheetFrame {
    id: root
    objectName: "subtitleSyncPanel"
    property var subtitles: null
    signal dismissed()
    readonly property int offsetMs: subtitles ? subtitles.offsetMs : 0

    // Darker than the raised buttons it holds.
    color: AppTheme.colors.surface
    focus: true
    Keys.onEscapePressed: root.dismissed()

    Text {
        width: root.contentWidth
        textFormat: Text.PlainText
        text: Tr.t("player_subtitle_sync")
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(20, 700)
    }
    Text {
        objectName: "syncValue"
        width: root.contentWidth
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: Tr.t("player_subtitle_sync_value", { value: root.subtitles ? root.subtitles.offsetText : "0.0" })
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(36, 700)
        topPadding: 8
        bottomPadding: 8
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        Repeater {
            model: [{ label: "\u22121", ms: -1000 }, { label: "\u22120.1", ms: -100 }, { label: "+0.1", ms: 100 }, { label: "+1", ms: 1000 }]
            AppButton {
                required property var modelData
                objectName: "syncStep" + modelData.ms
                label: modelData.label
                onActivated: root.subtitles.adjustOffsetMs(modelData.ms)
            }
        }
    }
    AppButton {
        objectName: "syncReset"
        anchors.horizontalCenter: parent.horizontalCenter
        label: Tr.t("player_subtitle_sync_reset")
        enabled: root.offsetMs !== 0
        opacity: enabled ? 1 : 0.45
        onActivated: root.subtitles.resetOffset()
    }
    Text {
        width: root.contentWidth
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: Tr.t("player_subtitle_sync_hint")
        color: AppTheme.colors.textSecondary
        font: AppTheme.textFont(13)
    }
}
