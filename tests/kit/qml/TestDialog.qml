import QtQuick
import Tavelin.Kit

Rectangle {
    property int dialogId
    objectName: "testDialog"
    implicitWidth: 320
    implicitHeight: 160
    radius: 16
    color: AppTheme.scheme.surfaceContainerHigh
    Row {
        anchors.centerIn: parent
        spacing: 12
        AppButton {
            objectName: "cancelButton"
            label: "Cancel"
            onActivated: DialogService.close(dialogId, "cancel")
        }
        AppButton {
            objectName: "okButton"
            primary: true
            label: "OK"
            onActivated: DialogService.close(dialogId, "ok")
        }
    }
}
