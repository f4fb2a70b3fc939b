import QtQuick
import Tavelin.Kit

Item {
    width: 400
    height: 200
    property int firstCount: 0
    property int secondCount: 0
    Row {
        spacing: 20
        x: 20
        y: 20
        ActivatableSurface {
            objectName: "first"
            width: 120
            height: 80
            onActivated: firstCount += 1
            background: Rectangle { color: parent.highlighted ? "orange" : "gray" }
        }
        ActivatableSurface {
            objectName: "second"
            width: 120
            height: 80
            onActivated: secondCount += 1
            background: Rectangle { color: parent.highlighted ? "orange" : "gray" }
        }
        ActivatableSurface {
            objectName: "inert"
            hasAction: false
            width: 120
            height: 80
            onActivated: firstCount += 100
        }
    }
}
