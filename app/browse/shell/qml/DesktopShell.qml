import QtQuick
import QtQuick.Window
import Tavelin.Kit
import Tavelin.Browse

// What the route "home" shows: the top bar, the search bar of the current
// content tab, and the tab's body. It takes the keyboard focus when shown so
// that its keys work at once: 1, 2 and 3 pick a tab and "/" goes to the
// search field, unless a text field has the focus (then they are typed);
// Escape empties the search and leaves the field.
FocusScope {
    id: root
    // The page's HomeShellModel.
    property var shell: null
    // The settings button's dot: support has replies the user has not read.
    property bool settingsBadge: SupportUnreadMark.shown
    readonly property int currentTab: shell ? shell.currentTab : 0
    readonly property bool onContentTab: currentTab !== 3
    readonly property var search: shell ? shell.search : null
    readonly property string status: shell ? shell.contentStatus : "initial"

    function isTextFieldFocused() {
        const item = Window.activeFocusItem
        return item !== null && item.cursorPosition !== undefined && item.readOnly === false
    }
    function focusSearch() {
        searchBar.field.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    focus: true
    Component.onCompleted: forceActiveFocus()

    Keys.onPressed: (event) => {
        if (!root.shell || event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier) || root.isTextFieldFocused())
            return
        const digit = ["1", "2", "3"].indexOf(event.text)
        if (digit >= 0) {
            root.shell.selectTab(digit)
            event.accepted = true
        } else if (event.text === "/" && root.onContentTab) {
            root.focusSearch()
            event.accepted = true
        }
    }
    Keys.onEscapePressed: (event) => {
        event.accepted = true
        if (!root.search)
            return
        const hadField = searchBar.field.activeFocus
        root.search.clearAndUnfocus()
        if (hadField) {
            // Inside this focus scope the field would take the focus straight back.
            searchBar.field.focus = false
            root.forceActiveFocus()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    DesktopTopBar {
        id: topBar
        objectName: "desktopTopBar"
        width: parent.width
        currentTab: root.currentTab
        contentTabs: root.shell ? root.shell.contentTabs : [0, 1, 2]
        settingsBadge: root.settingsBadge
        onTabSelected: (tab) => { if (root.shell) root.shell.selectTab(tab) }
        onLogoClicked: if (root.shell) root.shell.selectFirstContentTab()
    }
    DesktopSearchBar {
        id: searchBar
        anchors.top: topBar.bottom
        width: parent.width
        height: root.onContentTab ? implicitHeight : 0
        visible: root.onContentTab
        search: root.search
        tab: root.currentTab
    }
    Loader {
        id: body
        objectName: "shellBody"
        anchors.top: searchBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        sourceComponent: !root.onContentTab ? settingsBody
                       : root.status === "error" ? errorBody
                       : root.status === "loaded" ? tabBody
                       : skeletonBody
    }

    Component {
        id: settingsBody
        // The settings page lives in a floor above the browse screens: home
        // knows it only by its address.
        Loader {
            objectName: "settingsBody"
            readonly property var home: root.shell ? root.shell.controller : null
            source: home ? home.settingsTab : ""
            onLoaded: item.home = Qt.binding(() => home)
        }
    }
    Component {
        id: errorBody
        ErrorStateView {
            objectName: "contentError"
            message: root.shell ? Tr.t(root.shell.errorMessageKey) : ""
            retryLabel: Tr.t("button_retry")
            onRetry: root.shell.retry()
        }
    }
    Component {
        id: skeletonBody
        ContentTabSkeleton { objectName: "contentSkeleton" }
    }
    Component {
        id: tabBody
        ContentTabPage {
            objectName: "contentTabPage"
            tab: root.shell ? root.shell.tabModel(root.currentTab) : null
        }
    }
}
