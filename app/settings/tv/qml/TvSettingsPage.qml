import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The route "tv-settings": the account header over the D-pad settings list,
// at most 640 px wide, steered by the remote's arrows; each row's action
// runs through the page's controller.
PageBase {
    id: page
    objectName: "tvSettingsPage"

    Column {
        id: column
        width: Math.min(640, page.width)
        height: page.height
        anchors.horizontalCenter: parent.horizontalCenter
        topPadding: 24

        SettingsAccountHeader {
            id: header
            objectName: "tvSettingsAccountHeader"
            width: parent.width
            settings: page.controller
            onSignInRequested: NavigationService.goAsRootRoute("login")
        }
        DpadSettingsList {
            id: list
            objectName: "tvSettingsList"
            width: parent.width
            height: parent.height - header.height - parent.topPadding
            focus: true
            onSelected: (focusId) => { if (page.controller) page.controller.select(focusId) }
        }
    }
    Binding { target: list.model; property: "hasHomeContent"; value: page.controller ? page.controller.hasHomeContent : false }
    Binding { target: list.model; property: "refreshing"; value: page.controller ? page.controller.refreshing : false }
    Binding { target: list.model; property: "lightMode"; value: page.controller ? page.controller.lightMode : false }
    Binding { target: list.model; property: "analyticsConsent"; value: page.controller ? page.controller.analyticsConsent : false }
    Binding { target: list.model; property: "guest"; value: page.controller ? page.controller.guest : false }
    Binding { target: list.model; property: "languageName"; value: page.controller ? page.controller.languageName : "" }
}
