import QtQuick
import QtQuick.Templates as T
import Tavelin.Kit
import Tavelin.RemotePlay

// The TVs a payload can go to, as a sheet over the window: the title, then
// one numbered row per TV in the scope's order. A row sends to its TV; a
// click beside the sheet or Escape closes it and sends nothing.
T.Popup {
    id: sheet
    objectName: "tvChooserSheet"
    property var scope: null

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width, 640) : 640
    height: Math.min(implicitHeight, parent ? parent.height - 88 : implicitHeight)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height : 0
    implicitHeight: column.implicitHeight + topPadding + bottomPadding
    padding: 24
    bottomPadding: 32

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.5)
    }
    background: Rectangle {
        // Only the top corners show rounded: the lower ones lie below the edge.
        radius: 16
        color: AppTheme.colors.surfaceRaised
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 16
            color: parent.color
        }
    }

    Connections {
        target: sheet.scope
        function onChooserChanged() {
            if (sheet.scope.chooserOpen)
                sheet.open()
            else
                sheet.close()
        }
    }
    onOpened: if (rows.count > 0) rows.itemAtIndex(0).forceActiveFocus(Qt.TabFocusReason)
    onClosed: if (scope && scope.chooserOpen) scope.dismissChooser()

    contentItem: Column {
        id: column
        spacing: 8
        Text {
            objectName: "tvChooserTitle"
            width: parent.width
            text: Tr.t("remote_play_choose_tv")
            textFormat: Text.PlainText
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(20, 700)
            elide: Text.ElideRight
            bottomPadding: 8
        }
        ListView {
            id: rows
            objectName: "tvChooserRows"
            width: parent.width
            // From the rows, not contentHeight, which counts only the rows made so far.
            height: Math.min(count * rowHeight, (sheet.parent ? sheet.parent.height - 88 : 600) - 120)
            readonly property int rowHeight: 52
            clip: true
            model: sheet.scope ? sheet.scope.chooserRows : 0
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: true
            delegate: ActivatableSurface {
                id: row
                required property int index
                objectName: "tvRow-" + index
                width: ListView.view.width
                implicitHeight: rows.rowHeight
                Accessible.name: label.text
                onActivated: sheet.scope.choose(index)
                Keys.onUpPressed: if (index > 0) rows.itemAtIndex(index - 1).forceActiveFocus(Qt.TabFocusReason)
                Keys.onDownPressed: if (index < rows.count - 1) rows.itemAtIndex(index + 1).forceActiveFocus(Qt.TabFocusReason)
                background: Rectangle {
                    radius: 8
                    color: row.highlighted ? AppTheme.scheme.surfaceBright : "transparent"
                    FocusRing { target: row; targetRadius: 8 }
                }
                contentItem: Row {
                    leftPadding: 12
                    spacing: 16
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "tv"
                        size: 24
                    }
                    Text {
                        id: label
                        objectName: "tvRowLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.t("remote_play_tv_number", { n: row.index + 1 })
                        textFormat: Text.PlainText
                        color: AppTheme.colors.textPrimary
                        font: AppTheme.textFont(16)
                    }
                }
            }
        }
    }
}
