import QtQuick
import QtQuick.Controls
import Tavelin.Kit
import Tavelin.Accounts

// The route "account-management": the header, then the form and the saved
// accounts side by side (45 : 55, the row at most 1200 wide) when the body
// is 900 wide or more, one above the other below that.
PageBase {
    id: page
    objectName: "accountManagementPage"
    readonly property var screen: controller
    readonly property bool wide: body.width >= 900
    readonly property int gap: 24

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    AccountsHeaderBar {
        id: header
        objectName: "accountsHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        screen: page.screen
    }
    Flickable {
        id: body
        objectName: "accountsBody"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: row.height + 2 * page.gap
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Item {
            id: row
            objectName: "accountsRow"
            width: Math.min(1200, Math.max(0, body.width - 2 * page.gap))
            x: (body.width - width) / 2
            y: page.gap
            height: page.wide ? Math.max(formPane.height, savedPane.height) : formPane.height + page.gap + savedPane.height
            readonly property real paneSpace: page.wide ? width - page.gap : width

            AccountFormPane {
                id: formPane
                objectName: "formPane"
                width: page.wide ? row.paneSpace * 0.45 : row.width
                screen: page.screen
            }
            SavedAccountsPane {
                id: savedPane
                objectName: "savedAccountsPane"
                x: page.wide ? formPane.width + page.gap : 0
                y: page.wide ? 0 : formPane.height + page.gap
                width: page.wide ? row.paneSpace * 0.55 : row.width
                screen: page.screen
            }
        }
    }
    AccountsBusyOverlay {
        objectName: "busyOverlay"
        anchors.fill: body
        active: page.screen ? page.screen.busy : false
    }
    SnackHost {
        id: snacks
        objectName: "accountsSnacks"
    }
    Connections {
        target: page.screen
        function onSnackRequested(text, tone) {
            snacks.showSnackMessage(text, 4000, tone === "danger" ? AppTheme.status.danger : AppTheme.status.success)
        }
    }
}
