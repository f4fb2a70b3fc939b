import QtQuick
import Tavelin.Kit

// Shows the dialogs of the DialogService over a 15 % scrim. A click on the
// scrim or Escape dismisses the dialog on top. While a dialog is open the
// keyboard stays in it: Tab and Shift+Tab go round its own controls, and when
// it closes focus goes back to where it was before it opened.
Item {
    id: root
    anchors.fill: parent
    z: 900
    visible: openCount > 0

    property var layers: ({})
    property var stack: []
    property int openCount: 0
    readonly property Item topLayer: stack.length > 0 ? stack[stack.length - 1] : null

    FocusTrap {
        region: root.topLayer
        active: root.topLayer !== null
    }

    Connections {
        target: DialogService
        function onDialogRequested(id, component, properties) {
            const previous = root.Window.activeFocusItem
            const layer = layerComponent.createObject(root, {
                dialogId: id, source: component, props: properties,
                previousFocus: previous,
                previousVisualFocus: previous !== null && previous.visualFocus === true
            })
            root.layers[id] = layer
            root.stack = root.stack.concat([layer])
            root.openCount += 1
            layer.forceActiveFocus()
        }
        function onDialogFinished(id) {
            const layer = root.layers[id]
            if (!layer)
                return
            delete root.layers[id]
            const wasTop = layer === root.topLayer
            root.stack = root.stack.filter(l => l !== layer)
            root.openCount -= 1
            if (wasTop) {
                // Back to the control that opened the dialog (a destroyed one reads as null).
                if (layer.previousFocus)
                    layer.previousFocus.forceActiveFocus(layer.previousVisualFocus ? Qt.TabFocusReason : Qt.OtherFocusReason)
                else if (root.topLayer)
                    root.topLayer.forceActiveFocus()
            }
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
            property Item previousFocus: null
            property bool previousVisualFocus: false
            anchors.fill: parent
            focus: true
            Keys.onEscapePressed: DialogService.dismiss(dialogId)

            Rectangle {
                objectName: "dialogBarrier"
                anchors.fill: parent
                color: Qt.rgba(AppTheme.scheme.scrim.r, AppTheme.scheme.scrim.g, AppTheme.scheme.scrim.b, 0.15)
                Accessible.role: Accessible.Button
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
