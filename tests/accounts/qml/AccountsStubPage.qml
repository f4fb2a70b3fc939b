import QtQuick
import Tavelin.Kit

// Where the accounts page leads (home, login, support).
PageBase {
    objectName: "page-" + (host ? host.routeName : "none")
}
