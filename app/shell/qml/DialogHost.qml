import QtQuick
import Tavelin

// Shows the dialogs of the DialogService over a 15 % scrim. A click on the
// scrim or Escape dismisses the dialog on top.
Item {
    id: root
    anchors.fill: parent
    z: 900
    visible: openCount > 0

    property var layers: ({})
    property int openCount: 0

    Connections {
        target: DialogService
        function onDialogRequested(id, component, properties) {
            const layer = layerComponent.createObject(root, { dialogId: id, source: component, props: properties })
            root.layers[id] = layer
            root.openCount += 1
            layer.forceActiveFocus()
        }
        function onDialogFinished(id) {
            const layer = root.layers[id]
            if (!layer)
                return
            delete root.layers[id]
            root.openCount -= 1
            layer.destroy()
        }
    }

    Component {
        id: layerComponent
        FocusScope {
            id: layer
            property int dialogId
            property url source
            property var props
            anchors.fill: parent
            focus: true
            Keys.onEscapePressed: DialogService.dismiss(dialogId)

            Rectangle {
                objectName: "dialogBarrier"
                anchors.fill: parent
                color: Qt.rgba(AppTheme.scheme.scrim.r, AppTheme.scheme.scrim.g, AppTheme.scheme.scrim.b, 0.15)
                Accessible.name: Tr.t("dialog_dismiss")
                MouseArea {
                    anchors.fill: parent
                    onClicked: DialogService.dismiss(layer.dialogId)
                }
            }
            Loader {
                id: content
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 32)
                height: Math.min(implicitHeight, parent.height - 40)
                focus: true
                // Clicks on the dialog itself do not reach the barrier.
                MouseArea { anchors.fill: parent; z: -1 }
                Component.onCompleted: setSource(layer.source, Object.assign({ dialogId: layer.dialogId }, layer.props))
            }
        }
    }
}
