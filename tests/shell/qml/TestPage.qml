import QtQuick
import Tavelin

PageBase {
    id: page
    objectName: "page-" + (host ? host.routeName : "none")
    Text {
        anchors.centerIn: parent
        text: page.host ? page.host.routeName : ""
        color: AppTheme.colors.textPrimary
        font: AppTheme.font("headlineLarge")
    }
}
