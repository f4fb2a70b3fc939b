import QtQuick
import QtQuick.Window
import Tavelin.Kit
import Tavelin.Settings

Window {
    width: 1280
    height: 720
    visible: true
    color: AppTheme.colors.background
    property string chosen

    DpadSettingsList {
        objectName: "dpadList"
        anchors.fill: parent
        anchors.topMargin: 24
        focus: true
        onSelected: (id) => chosen = id
    }
}
