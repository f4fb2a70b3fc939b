import QtQuick
import Tavelin

// The page a screen under test was opened from.
PageBase {
    objectName: "page-" + (host ? host.routeName : "none")
}
