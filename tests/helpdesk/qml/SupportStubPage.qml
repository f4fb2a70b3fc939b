import QtQuick
import Tavelin.Kit

// A page the screen under test was opened from or leads to.
PageBase {
    objectName: "page-" + (host ? host.routeName : "none")
}
