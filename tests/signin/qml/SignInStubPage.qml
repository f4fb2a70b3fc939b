import QtQuick
import Tavelin

// The page a sign-in screen leads to.
PageBase {
    objectName: "page-" + (host ? host.routeName : "none")
}
