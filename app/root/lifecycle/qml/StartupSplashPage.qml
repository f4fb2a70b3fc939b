import QtQuick
import Tavelin.Root

// What the window shows while start-up runs: the splash, and a line under
// the banner once the system keychain has kept the program waiting (on a
// fresh keyring the system first asks the user to create one).
Item {
    id: page
    objectName: "startupSplashPage"
    required property StartupWaitView wait

    SplashOverlay {
        anchors.fill: parent
        splash: page.wait
        // The window is cleared to the same colour: its first frame, drawn
        // while the main thread waits for it, has nothing to draw.
        ground: false
    }
    Text {
        objectName: "keychainWaitText"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.verticalCenter
        // Below the banner, which is as wide as the splash makes it and 320 / 1040 as high.
        anchors.topMargin: Math.max(220, Math.min(520, page.width * 0.55)) * 320 / 1040 / 2 + 32
        width: Math.min(520, page.width - 48)
        visible: page.wait.waitingForKeychain
        opacity: visible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 240 } }
        text: page.wait.keychainText
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, 0.72)
        // No theme yet: its services come later in start-up.
        font.pixelSize: 15
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
