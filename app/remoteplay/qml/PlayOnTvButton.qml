import QtQuick
import Tavelin.Kit
import Tavelin.RemotePlay

// Play on TV on a detail page: labelled ("labelled") or a TV icon ("icon"),
// after `leadingInset` of space. It takes no space while the account has no
// TV, and does nothing while a send is on its way.
Item {
    id: root
    // What is sent: a RemotePlayRequestBuilder (the page's controller).
    property var requestSource: null
    property string buttonStyle: "labelled"
    property real leadingInset: 0
    readonly property alias scope: scope
    // A message key for the page's snack bar.
    signal messageRequested(string key)

    visible: scope.available
    implicitWidth: visible ? leadingInset + (buttonStyle === "icon" ? icon.implicitWidth : labelled.implicitWidth) : 0
    implicitHeight: buttonStyle === "icon" ? icon.implicitHeight : labelled.implicitHeight

    RemotePlayScope {
        id: scope
        requestSource: root.requestSource
        onMessageRequested: key => root.messageRequested(key)
    }

    AppButton {
        id: labelled
        objectName: "playOnTvButton"
        x: root.leadingInset
        visible: root.buttonStyle !== "icon"
        icon: "tv"
        label: Tr.t("remote_play_button")
        loading: scope.busy
        onActivated: scope.press()
    }

    ActivatableSurface {
        id: icon
        objectName: "playOnTvIconButton"
        x: root.leadingInset
        visible: root.buttonStyle === "icon"
        implicitWidth: 48
        implicitHeight: 48
        Accessible.name: Tr.t("remote_play_button")
        onActivated: if (!scope.busy) scope.press()
        AppToolTip {
            visible: icon.highlighted
            text: Tr.t("remote_play_button")
        }
        background: Rectangle {
            radius: width / 2
            color: icon.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
            FocusRing { target: icon; targetRadius: width / 2 }
        }
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                visible: !scope.busy
                name: "tv"
                size: 24
            }
            Spinner {
                objectName: "playOnTvProgress"
                anchors.centerIn: parent
                visible: scope.busy
                running: scope.busy
                size: 22
                color: AppTheme.colors.textPrimary
            }
        }
    }

    TvChooserSheet {
        scope: scope
    }
}
