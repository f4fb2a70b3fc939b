import QtQuick
import Tavelin.Kit

// A page the home screen leads to.
PageBase {
    objectName: "page-" + (host ? host.routeName : "none")
}
