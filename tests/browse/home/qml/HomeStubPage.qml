import QtQuick
import Tavelin

// A page the home screen leads to.
PageBase {
    objectName: "page-" + (host ? host.routeName : "none")
}
