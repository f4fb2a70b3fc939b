import QtQuick
import Tavelin

// The window's one snack-bar host. A new snack bar replaces the one on screen
// at once instead of waiting behind it.
Item {
    id: root
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    height: bar.visible ? bar.height + 24 : 0
    z: 1000

    // The snack bar on screen: {text, durationMs, color, actionLabel, onAction, floating}.
    property var current: null
    property var queued: []
    readonly property string currentText: current ? current.text : ""

    function buildSnackContent(text, durationMs, color, actionLabel, onAction, floating) {
        return {
            text: text,
            durationMs: durationMs === undefined || durationMs === null ? 4000 : durationMs,
            color: color === undefined ? null : color,
            actionLabel: actionLabel === undefined ? "" : actionLabel,
            onAction: onAction === undefined ? null : onAction,
            floating: floating === true
        }
    }
    function showSnackBarReplacing(snack) {
        queued = []
        hideCurrent()
        current = snack
        timer.interval = snack.durationMs
        timer.restart()
    }
    function showSnackMessage(text, durationMs, color, actionLabel, onAction) {
        showSnackBarReplacing(buildSnackContent(text, durationMs, color, actionLabel, onAction, false))
    }
    function hideCurrent() {
        timer.stop()
        current = null
    }

    Timer {
        id: timer
        onTriggered: root.hideCurrent()
    }

    Rectangle {
        id: bar
        objectName: "snackBar"
        visible: root.current !== null
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.current && root.current.floating ? 24 : 0
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.current && root.current.floating ? Math.min(parent.width - 48, 560) : parent.width
        height: Math.max(48, row.implicitHeight + 24)
        radius: root.current && root.current.floating ? 8 : 0
        clip: true
        color: root.current && root.current.color ? root.current.color : AppTheme.scheme.inverseSurface

        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 8
            Text {
                objectName: "snackText"
                width: row.width - (action.visible ? action.width + 8 : 0) - close.width - 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.currentText
                color: root.current && root.current.color ? "white" : AppTheme.scheme.inverseOnSurface
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            ActivatableSurface {
                id: action
                anchors.verticalCenter: parent.verticalCenter
                visible: root.current !== null && root.current.actionLabel.length > 0
                padding: 8
                contentItem: Text {
                    text: root.current ? root.current.actionLabel : ""
                    color: AppTheme.colors.accent
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 14
                    font.weight: 600
                }
                onActivated: {
                    const snack = root.current
                    root.hideCurrent()
                    if (snack && snack.onAction)
                        snack.onAction()
                }
            }
            ActivatableSurface {
                id: close
                anchors.verticalCenter: parent.verticalCenter
                padding: 6
                Accessible.name: Tr.t("button_close")
                contentItem: AppIcon {
                    name: "close"
                    size: 20
                    color: root.current && root.current.color ? "white" : AppTheme.scheme.inverseOnSurface
                }
                onActivated: root.hideCurrent()
            }
        }
    }
}
