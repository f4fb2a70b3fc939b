import QtQuick
import QtMultimedia
import Tavelin.Kit
import Tavelin.TvLogin

// The camera's picture over the whole body, and over its bottom edge the
// hint and the way back to typing the code.
Item {
    id: root
    property var screen: null
    readonly property string errorKey: screen ? screen.errorKey : ""

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    VideoOutput {
        id: preview
        objectName: "cameraPreview"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
    }
    Component.onCompleted: if (root.screen) root.screen.setScannerPreview(preview)
    Component.onDestruction: if (root.screen) root.screen.setScannerPreview(null)

    Rectangle {
        objectName: "scannerPanel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: panelColumn.implicitHeight + 40
        color: Qt.rgba(0, 0, 0, 0.5)

        Column {
            id: panelColumn
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 560)
            spacing: 12

            Text {
                objectName: "scanHint"
                width: parent.width
                textFormat: Text.PlainText
                text: Tr.t("tv_login_approve_scan_hint")
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: "white"
                font: AppTheme.font("bodyLarge")
            }
            Text {
                objectName: "scanError"
                width: parent.width
                visible: root.errorKey.length > 0
                textFormat: Text.PlainText
                text: root.errorKey.length > 0 ? Tr.t(root.errorKey) : ""
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: AppTheme.scheme.error
                font: AppTheme.font("bodyMedium")
            }
            TvTextButton {
                objectName: "manualButton"
                anchors.horizontalCenter: parent.horizontalCenter
                label: Tr.t("tv_login_approve_manual_button")
                onActivated: if (root.screen) root.screen.enterCodeManually()
            }
        }
    }
}
