import QtQuick
import QtQuick.Window
import Tavelin.Kit
import Tavelin.RemotePlay

// The two styles of the play-on-TV button on a page, with the page's snack bar.
Window {
    id: window
    property var source: null
    width: 1280
    height: 820
    visible: true
    color: AppTheme.colors.background

    Column {
        x: 48
        y: 48
        spacing: 24
        Text {
            text: "Banded test film"
            textFormat: Text.PlainText
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(32, 700)
        }
        Row {
            spacing: 12
            AppButton {
                primary: true
                icon: "play_arrow"
                label: Tr.t("detail_play")
            }
            PlayOnTvButton {
                objectName: "labelledPlayOnTv"
                requestSource: window.source
                onMessageRequested: key => snacks.showSnackMessage(Tr.t(key))
            }
            PlayOnTvButton {
                objectName: "iconPlayOnTv"
                buttonStyle: "icon"
                leadingInset: 12
                requestSource: window.source
                onMessageRequested: key => snacks.showSnackMessage(Tr.t(key))
            }
        }
    }

    SnackHost {
        id: snacks
        objectName: "snacks"
    }
}
