import QtQuick
import QtQuick.Window
import Tavelin.Root

Window {
    width: 1280
    height: 820
    visible: true
    color: "black"

    AppRootFrame {}
}
