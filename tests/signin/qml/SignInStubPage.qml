import QtQuick
import Tavelin.Kit

// The page a sign-in screen leads to.
PageBase {
    objectName: "page-" + (host ? host.routeName : "none")
}
