import QtQuick
import Tavelin.Kit

// A page the approval was opened from.
PageBase {
    objectName: "page-" + (host ? host.routeName : "none")
}
