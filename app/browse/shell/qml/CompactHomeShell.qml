import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// What the route "home" shows in a narrow window: the selected tab's body
// over a bar of the tabs at the bottom. The settings tab is the compact
// settings list, which home knows only by its address.
FocusScope {
    id: root
    // The page's HomeShellModel.
    property var shell: null
    property bool settingsBadge: SupportUnreadMark.shown
    readonly property int currentTab: shell ? shell.currentTab : 0
    readonly property var labelKeys: ["nav_movies", "nav_series", "nav_tv", "nav_settings"]
    readonly property var icons: ["movie", "tv", "live_tv", "settings"]
    readonly property var tabs: (shell ? shell.contentTabs : [0, 1, 2]).concat([3])

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    CompactHomeTabs {
        objectName: "compactTabs"
        anchors.top: parent.top
        anchors.bottom: tabBar.top
        width: parent.width
        visible: root.currentTab !== 3
        shell: root.shell
    }
    Loader {
        objectName: "compactSettingsBody"
        readonly property var home: root.shell ? root.shell.controller : null
        anchors.top: parent.top
        anchors.bottom: tabBar.top
        width: parent.width
        // Leaving the tab drops the list, as the desktop drops its page.
        active: root.currentTab === 3
        source: home ? home.compactSettingsTab : ""
        onLoaded: item.home = Qt.binding(() => home)
    }
    Rectangle {
        id: tabBar
        objectName: "compactTabBar"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 64
        color: AppTheme.colors.surface
        Rectangle {
            width: parent.width
            height: 1
            color: AppTheme.colors.border
        }
        Row {
            anchors.fill: parent
            Repeater {
                model: root.tabs
                ActivatableSurface {
                    id: tabButton
                    required property int modelData
                    readonly property bool selected: root.currentTab === modelData
                    objectName: "compactTabButton-" + modelData
                    width: tabBar.width / root.tabs.length
                    height: tabBar.height
                    Accessible.name: Tr.t(root.labelKeys[modelData])
                    Accessible.checked: selected
                    onActivated: if (root.shell) root.shell.selectTab(modelData)
                    contentItem: Column {
                        topPadding: 8
                        spacing: 2
                        Item {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 24
                            height: 26
                            AppIcon {
                                anchors.centerIn: parent
                                name: root.icons[tabButton.modelData]
                                color: tabButton.selected ? AppTheme.colors.accent : AppTheme.colors.textSecondary
                            }
                            Rectangle {
                                objectName: "compactSettingsBadge"
                                visible: tabButton.modelData === 3 && root.settingsBadge
                                anchors.right: parent.right
                                anchors.top: parent.top
                                anchors.rightMargin: -4
                                width: 8
                                height: 8
                                radius: 4
                                color: AppTheme.scheme.error
                            }
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: tabButton.width - 8
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: Tr.t(root.labelKeys[tabButton.modelData])
                            color: tabButton.selected ? AppTheme.colors.textPrimary : AppTheme.colors.textSecondary
                            font: AppTheme.textFont(12, tabButton.selected ? 700 : 500)
                        }
                    }
                }
            }
        }
    }
}
