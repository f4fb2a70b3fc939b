import QtQuick
import Tavelin.Kit

Item {
    width: 600
    height: 400
    property int loadingClicks: 0
    property alias panelHeight: panel.height

    AppButton {
        objectName: "loadingButton"
        x: 10
        y: 10
        loading: true
        label: "Busy"
        onActivated: loadingClicks += 1
    }
    ArtworkImage {
        objectName: "brokenTwice"
        x: 10
        y: 100
        width: 80
        height: 120
        imageUrl: "file:///nonexistent/poster.png"
        secondUrl: "file:///nonexistent/poster.png"
    }
    CenteredScrollPanel {
        id: panel
        objectName: "panel"
        x: 200
        width: 400
        height: 400
        maxWidth: 460
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        bottomPadding: 24
        Rectangle {
            objectName: "panelChild"
            width: parent.width
            height: 200
            color: "gray"
        }
    }
}
