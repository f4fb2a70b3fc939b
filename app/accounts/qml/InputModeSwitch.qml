import QtQuick
import Tavelin.Kit

// The segmented choice between pasting a link and typing the panel's
// fields. With the playlist switch off only one segment is left, and the
// choice is not shown.
Item {
    id: root
    property var screen: null
    readonly property string mode: screen ? screen.inputMode : "manual"
    readonly property var segments: FeatureFlags.m3uModeEnabled
        ? [{ mode: "m3u", icon: "link", label: Tr.t("account_input_mode_m3u") }, { mode: "manual", icon: "tune", label: Tr.t("account_input_mode_manual") }]
        : [{ mode: "manual", icon: "tune", label: Tr.t("account_input_mode_manual") }]

    visible: segments.length > 1
    implicitWidth: 320
    implicitHeight: visible ? 44 : 0

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: AppTheme.colors.surfaceSunken
        border.width: 1
        border.color: AppTheme.colors.border
    }
    Row {
        id: row
        anchors.fill: parent
        anchors.margins: 4
        Repeater {
            model: root.segments
            ActivatableSurface {
                id: segment
                required property var modelData
                readonly property bool selected: root.mode === modelData.mode
                objectName: "modeSegment-" + modelData.mode
                width: row.width / root.segments.length
                height: row.height
                enabled: root.screen ? !root.screen.busy : false
                Accessible.name: modelData.label
                Accessible.checkable: true
                Accessible.checked: selected
                onActivated: if (root.screen) root.screen.setInputMode(modelData.mode)
                background: Rectangle {
                    radius: 8
                    color: segment.selected ? AppTheme.colors.accent : (segment.highlighted ? AppTheme.colors.surfaceRaised : "transparent")
                    Behavior on color { ColorAnimation { duration: 140 } }
                    FocusRing { target: segment; targetRadius: 8 }
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: segment.modelData.icon
                            size: 18
                            color: segment.selected ? AppTheme.colors.onAccent : AppTheme.colors.textSecondary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: segment.modelData.label
                            color: segment.selected ? AppTheme.colors.onAccent : AppTheme.colors.textSecondary
                            font: AppTheme.textFont(14, 600)
                        }
                    }
                }
            }
        }
    }
}
