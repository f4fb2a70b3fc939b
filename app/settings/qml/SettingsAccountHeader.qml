import QtQuick
import Qt5Compat.GraphicalEffects
import Tavelin.Kit
import Tavelin.Settings

// The first element of the compact and D-pad settings lists: for a guest the
// card that leads to sign-in, otherwise one row with the avatar, the name
// and the e-mail.
Item {
    id: root
    property var settings: null
    // Replaces the navigation stack with sign-in.
    signal signInRequested()
    readonly property string form: settings ? settings.profileForm : "loading"

    implicitHeight: form === "guest" ? guestCard.implicitHeight : userRow.implicitHeight + 24

    Column {
        id: guestCard
        objectName: "guestAccountCard"
        visible: root.form === "guest"
        x: 16
        width: parent.width - 32
        topPadding: 16
        bottomPadding: 8
        spacing: 4
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: Tr.t("guest_user")
            color: AppTheme.colors.textPrimary
            font: AppTheme.font("titleLarge")
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: Tr.t("guest_mode_notice")
            color: AppTheme.colors.textMuted
            font: AppTheme.font("bodyMedium")
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "guestSignInButton"
            label: Tr.t("guest_sign_in_button")
            onActivated: root.signInRequested()
        }
    }
    Row {
        id: userRow
        objectName: "accountHeaderRow"
        visible: root.form !== "guest"
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 16
        ArtworkImage {
            id: avatar
            objectName: "headerAvatar"
            width: 48
            height: 48
            imageUrl: root.settings ? root.settings.photoUrl : ""
            fallbackIcon: "person"
            radius: 24
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: avatar.width
                    height: avatar.height
                    radius: avatar.width / 2
                }
            }
        }
        Column {
            width: parent.width - avatar.width - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "headerTitle"
                width: parent.width
                textFormat: Text.PlainText
                text: root.settings && root.settings.displayName.length > 0 ? root.settings.displayName : Tr.t("desktop_settings_section_account")
                color: AppTheme.colors.textPrimary
                font: AppTheme.textFont(16, 600)
                elide: Text.ElideRight
            }
            Text {
                objectName: "headerSubtitle"
                width: parent.width
                textFormat: Text.PlainText
                text: root.form === "user" ? root.settings.email : root.form === "loading" ? "…" : Tr.t("desktop_settings_profile_unknown")
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(14)
                elide: Text.ElideRight
            }
        }
    }
}
