import QtQuick
import Tavelin.Kit

// While the stream loads, retries or reconnects: a spinner and what is going on.
Item {
    id: root
    property var screen
    readonly property string text: {
        if (!screen) return ""
        if (screen.reconnecting) return Tr.t("player_reconnecting")
        if (screen.retryAttempt >= 1 && screen.retryTotal >= 1)
            return Tr.t("player_retrying", { current: screen.retryAttempt, total: screen.retryTotal })
        return ""
    }
    visible: screen && (screen.buffering || screen.reconnecting)

    Spinner {
        id: spinner
        objectName: "bufferingSpinner"
        anchors.centerIn: parent
        size: 48
        strokeWidth: 4
        color: "white"
        running: root.visible
    }
    Text {
        objectName: "bufferingText"
        anchors.top: spinner.bottom
        anchors.topMargin: 14
        anchors.horizontalCenter: parent.horizontalCenter
        visible: text.length > 0
        textFormat: Text.PlainText
        text: root.text
        color: "white"
        font: AppTheme.textFont(14, 600)
        horizontalAlignment: Text.AlignHCenter
        style: Text.Outline
        styleColor: Qt.rgba(0, 0, 0, 0.6)
    }
}
