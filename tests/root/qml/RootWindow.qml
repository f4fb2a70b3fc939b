import QtQuick
import QtQuick.Window
import Tavelin

Window {
    width: 1280
    height: 820
    visible: true
    color: "black"

    AppRootFrame {}
}
