import QtQuick
import QtQuick.Controls
import Tavelin.Kit
import Tavelin.Accounts

// The route "add-account": the account form alone under an app bar. It
// closes itself once the account is saved.
PageBase {
    id: page
    objectName: "addAccountPage"
    readonly property var screen: controller
    readonly property bool busy: screen ? screen.busy : false
    readonly property bool editing: screen ? screen.editing : false

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    Rectangle {
        id: appBar
        objectName: "addAccountAppBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 64
        color: AppTheme.components.appBar.background

        ActivatableSurface {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 44
            implicitHeight: 44
            Accessible.name: Tr.t("button_back")
            onActivated: if (page.screen) page.screen.goBack()
            background: Rectangle {
                radius: width / 2
                color: backButton.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
                FocusRing { target: backButton; targetRadius: width / 2 }
            }
            contentItem: AppIcon {
                name: "arrow_back"
                size: 24
                color: AppTheme.components.appBar.foreground
            }
            AppToolTip {
                visible: backButton.highlighted
                text: Tr.t("button_back")
            }
        }
        Text {
            objectName: "appBarTitle"
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: Tr.t("title_add_account")
            color: AppTheme.components.appBar.foreground
            font: AppTheme.textFont(AppTheme.components.appBar.titleSize, AppTheme.components.appBar.titleWeight, AppTheme.components.appBar.titleLetterSpacing)
            elide: Text.ElideRight
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: AppTheme.colors.border
        }
    }
    Flickable {
        id: body
        objectName: "addAccountBody"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.height + 64
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: Math.min(560, Math.max(0, body.width - 48))
            x: (body.width - width) / 2
            y: 32
            spacing: 20

            Text {
                objectName: "addAccountSubtitle"
                width: parent.width
                textFormat: Text.PlainText
                text: Tr.t("subtitle_add_account")
                color: AppTheme.colors.textSecondary
                font: AppTheme.font("bodyLarge")
                wrapMode: Text.Wrap
            }
            InputModeSwitch {
                objectName: "inputModeSwitch"
                width: parent.width
                screen: page.screen
                // A saved account whose content did not load is updated by
                // the next submit, through the fields of its kind.
                visible: !page.editing && segments.length > 1
            }
            Text {
                objectName: "lawfulUseNotice"
                width: parent.width
                textFormat: Text.PlainText
                text: Tr.t("source_lawful_use_disclaimer")
                color: AppTheme.colors.textSecondary
                font: AppTheme.font("bodySmall")
                wrapMode: Text.Wrap
            }
            AccountFormFields {
                objectName: "formFields"
                width: parent.width
                screen: page.screen
                showHints: true
            }
            AppButton {
                objectName: "addButton"
        // A full-width button keeps its icon and label in the middle.
        leftPadding: Math.max(24, (width - implicitContentWidth) / 2)
                width: parent.width
                primary: true
                icon: "check"
                label: Tr.t("button_add_account")
                enabled: !page.busy
                onActivated: if (page.screen) page.screen.submit()
            }
        }
    }
    AccountsBusyOverlay {
        objectName: "busyOverlay"
        anchors.fill: body
        active: page.busy
        message: Tr.t("account_resolving")
    }
    SnackHost {
        id: snacks
        objectName: "accountsSnacks"
    }
    Connections {
        target: page.screen
        function onSnackRequested(text, tone) {
            snacks.showSnackMessage(text, 4000, tone === "danger" ? AppTheme.status.danger : AppTheme.status.success)
        }
    }
}
