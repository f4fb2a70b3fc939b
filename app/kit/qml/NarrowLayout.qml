pragma Singleton
import QtQml

// Where a page takes its narrow layout: a window below this width, which a
// phone or TV has and the desktop window, at least 960 wide, never is.
QtObject {
    readonly property real belowWidth: 600
    function applies(width) {
        return width > 0 && width < belowWidth
    }
}
