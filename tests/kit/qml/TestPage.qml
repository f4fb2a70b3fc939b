import QtQuick
import Tavelin.Kit

PageBase {
    id: page
    objectName: "page-" + (host ? host.routeName : "none")
    property int buttonClicks: 0
    Text {
        anchors.centerIn: parent
        text: page.host ? page.host.routeName : ""
        color: AppTheme.colors.textPrimary
        font: AppTheme.font("headlineLarge")
    }
    AppButton {
        objectName: "pageButton"
        x: 24
        y: 24
        label: "Page action"
        onActivated: page.buttonClicks += 1
    }
}
