import QtQuick
import Tavelin.Kit
import Tavelin.Accounts

// The saved accounts, one card each in list order, or a note that there
// are none yet.
AccountPane {
    id: pane
    property var screen: null
    readonly property bool settled: screen ? screen.status !== "initial" && screen.status !== "loading" : false

    icon: "dns"
    title: Tr.t("section_saved_accounts")

    EmptyStateView {
        objectName: "accountsEmpty"
        visible: pane.settled && !(pane.screen && pane.screen.hasAccounts)
        width: parent.width
        icon: "playlist_add"
        title: Tr.t("desktop_accounts_empty")
        subtitle: Tr.t("desktop_accounts_empty_detail")
    }
    Column {
        objectName: "accountCards"
        width: parent.width
        spacing: 12
        Repeater {
            model: pane.screen ? pane.screen.accounts : null
            AccountCard {
                objectName: "accountCard-" + accountId
                width: parent.width
                onActivated: pane.screen.selectAndOpenHome(accountId)
                onEditRequested: pane.screen.startEdit(accountId)
                onDeleteRequested: pane.screen.deleteWithConfirmation(accountId)
            }
        }
    }
}
