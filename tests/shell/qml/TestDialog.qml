import QtQuick
import Tavelin

Rectangle {
    property int dialogId
    objectName: "testDialog"
    implicitWidth: 320
    implicitHeight: 160
    radius: 16
    color: AppTheme.scheme.surfaceContainerHigh
    AppButton {
        objectName: "okButton"
        anchors.centerIn: parent
        primary: true
        label: "OK"
        onActivated: DialogService.close(parent.dialogId, "ok")
    }
}
