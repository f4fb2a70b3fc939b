import QtQuick
import Tavelin.Kit
import Tavelin.PlayerPage

// What the engine reports about the running stream, read again every second
// while the panel is shown.
Rectangle {
    id: root
    property QtObject engine: null
    implicitWidth: 360
    implicitHeight: content.implicitHeight + 32
    radius: 12
    color: Qt.rgba(0.06, 0.06, 0.08, 0.9)
    border.color: Qt.rgba(1, 1, 1, 0.14)
    border.width: 1

    StreamInfoPanelModel {
        id: model
        engine: root.engine
        active: root.visible
    }

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 8
        Text {
            textFormat: Text.PlainText
            text: Tr.t("player_stream_info")
            color: "white"
            font: AppTheme.textFont(15, 700)
        }
        Repeater {
            model: model.rows
            delegate: Row {
                objectName: "streamInfoRow-" + modelData.label
                property string value: modelData.value
                spacing: 0
                Text {
                    width: 130
                    textFormat: Text.PlainText
                    text: Tr.t(modelData.label)
                    color: Qt.rgba(1, 1, 1, 0.66)
                    font: AppTheme.textFont(13)
                    elide: Text.ElideRight
                }
                Text {
                    width: content.width - 130
                    textFormat: Text.PlainText
                    text: modelData.value
                    color: "white"
                    font: AppTheme.textFont(13, 600)
                    elide: Text.ElideRight
                }
            }
        }
    }
}
