import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The settings page: from 900 px available, the side navigation and the
// chosen section beside it; below, every section stacked. It scrolls, with
// 24 px on every side, its content centred and at most 972 px wide.
Flickable {
    id: root
    property var settings: null
    readonly property bool sideNavigation: settings ? settings.usesSideNavigation(width) : true
    readonly property real columnWidth: Math.min(972, Math.max(0, width - 48))

    contentWidth: width
    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Rectangle {
        parent: root
        anchors.fill: parent
        z: -1
        color: AppTheme.colors.background
    }

    Item {
        id: column
        objectName: "settingsColumn"
        x: (root.width - width) / 2
        y: 24
        width: root.columnWidth
        implicitHeight: root.sideNavigation ? sideLayout.implicitHeight : stackedLayout.implicitHeight

        Row {
            id: sideLayout
            objectName: "settingsSideLayout"
            visible: root.sideNavigation
            width: parent.width
            spacing: 32
            SettingsSideNavigation {
                id: navigation
                objectName: "settingsSideNavigation"
                width: 220
                settings: root.settings
            }
            Loader {
                objectName: "settingsShownSection"
                width: parent.width - navigation.width - parent.spacing
                active: root.sideNavigation
                sourceComponent: SettingsSectionBody {
                    width: parent ? parent.width : 0
                    settings: root.settings
                    section: root.settings ? root.settings.section : "account"
                }
            }
        }
        Column {
            id: stackedLayout
            objectName: "settingsStackedLayout"
            visible: !root.sideNavigation
            width: parent.width
            spacing: 16
            bottomPadding: 16
            Repeater {
                model: root.sideNavigation || !root.settings ? [] : root.settings.sections
                SettingsSectionBody {
                    required property string modelData
                    width: stackedLayout.width
                    settings: root.settings
                    section: modelData
                }
            }
        }
    }
}
