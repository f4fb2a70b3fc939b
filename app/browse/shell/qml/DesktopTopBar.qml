import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The top bar: the brand, one button per content tab, and settings.
Rectangle {
    id: root
    // The current tab and the content tabs by index.
    property int currentTab: 0
    property var contentTabs: [0, 1, 2]
    property bool settingsBadge: false
    signal tabSelected(int tab)
    signal logoClicked()

    readonly property var labelKeys: ["nav_movies", "nav_series", "nav_tv", "nav_settings"]

    implicitHeight: 68
    color: AppTheme.colors.surface
    Behavior on color { ColorAnimation { duration: 180 } }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: AppTheme.colors.border
        Behavior on color { ColorAnimation { duration: 180 } }
    }
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        BrandLogoButton {
            objectName: "brandLogo"
            anchors.verticalCenter: parent.verticalCenter
            onActivated: root.logoClicked()
        }
        Item { width: 28; height: 1 }
        Repeater {
            model: root.contentTabs
            TopBarTabButton {
                required property int modelData
                objectName: "tabButton-" + modelData
                anchors.verticalCenter: parent.verticalCenter
                label: Tr.t(root.labelKeys[modelData])
                selected: root.currentTab === modelData
                onActivated: root.tabSelected(modelData)
            }
        }
    }
    SettingsNavButton {
        objectName: "settingsButton"
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        selected: root.currentTab === 3
        badgeVisible: root.settingsBadge
        onActivated: root.tabSelected(3)
    }
}
