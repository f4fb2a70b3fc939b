import QtQuick
import Tavelin.Kit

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

        // Text and icons on the bar: white on a colour of the caller's, else the
        // inverse roles, whose accent (inversePrimary) keeps the action readable.
        readonly property bool customColour: root.current !== null && !!root.current.color
        readonly property color foreground: customColour ? "white" : AppTheme.scheme.inverseOnSurface
        readonly property color actionColour: customColour ? "white" : AppTheme.scheme.inversePrimary

        component BarButton: ActivatableSurface {
            id: button
            property color foreground
            property color ringColour: foreground
            anchors.verticalCenter: parent.verticalCenter
            background: Rectangle {
                radius: 4
                color: button.hovered ? Qt.rgba(button.foreground.r, button.foreground.g, button.foreground.b, 0.12) : "transparent"
                FocusRing { target: button; targetRadius: 4; border.color: button.ringColour }
            }
        }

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
                textFormat: Text.PlainText
                text: root.currentText
                color: bar.foreground
                font: AppTheme.textFont(14)
                wrapMode: Text.Wrap
            }
            BarButton {
                id: action
                objectName: "snackAction"
                visible: root.current !== null && root.current.actionLabel.length > 0
                padding: 8
                foreground: bar.actionColour
                Accessible.name: root.current ? root.current.actionLabel : ""
                contentItem: Text {
                    objectName: "snackActionText"
                    textFormat: Text.PlainText
                    text: root.current ? root.current.actionLabel : ""
                    color: bar.actionColour
                    font: AppTheme.textFont(14, 600)
                }
                onActivated: {
                    const snack = root.current
                    root.hideCurrent()
                    if (snack && snack.onAction)
                        snack.onAction()
                }
            }
            BarButton {
                id: close
                padding: 6
                foreground: bar.foreground
                Accessible.name: Tr.t("button_close")
                contentItem: AppIcon {
                    name: "close"
                    size: 20
                    color: bar.foreground
                }
                onActivated: root.hideCurrent()
            }
        }
    }
}
