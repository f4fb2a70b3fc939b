import QtQuick
import Tavelin.Kit

// The page a screen under test was opened from.
PageBase {
    objectName: "page-" + (host ? host.routeName : "none")
}
