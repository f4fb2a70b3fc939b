import QtQuick
import Qt5Compat.GraphicalEffects
import Tavelin.Kit
import Tavelin.Settings

// Who is signed in: the guest row, a placeholder while the user is read or
// unknown, or the avatar with the name and the e-mail.
Item {
    id: root
    property var settings: null
    readonly property string form: settings ? settings.profileForm : "loading"

    implicitHeight: form === "user" ? userRow.implicitHeight : form === "guest" ? guestRow.implicitHeight : placeholder.implicitHeight

    Row {
        id: guestRow
        objectName: "guestProfile"
        visible: root.form === "guest"
        width: parent.width
        spacing: 16
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "person"
            size: 28
            color: AppTheme.colors.textSecondary
        }
        Column {
            width: parent.width - 44
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: Tr.t("guest_user")
                color: AppTheme.colors.textPrimary
                font: AppTheme.textFont(16, 600)
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "guestNotice"
                width: parent.width
                text: Tr.t("guest_mode_notice")
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(14)
                wrapMode: Text.Wrap
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        id: placeholder
        objectName: "profilePlaceholder"
        visible: root.form === "loading" || root.form === "unknown"
        width: parent.width
        text: root.form === "loading" ? "…" : Tr.t("desktop_settings_profile_unknown")
        color: AppTheme.colors.textSecondary
        font: AppTheme.textFont(14)
        wrapMode: Text.Wrap
    }
    Row {
        id: userRow
        objectName: "userProfile"
        visible: root.form === "user"
        width: parent.width
        spacing: 16
        ArtworkImage {
            id: avatar
            objectName: "avatar"
            width: 56
            height: 56
            imageUrl: root.settings ? root.settings.photoUrl : ""
            fallbackIcon: "person"
            radius: 28
            // A photo is cut to the circle.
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
                objectName: "profileName"
                visible: text.length > 0
                width: parent.width
                text: root.settings ? root.settings.displayName : ""
                textFormat: Text.PlainText
                color: AppTheme.colors.textPrimary
                font: AppTheme.textFont(17, 600)
                elide: Text.ElideRight
            }
            Text {
                objectName: "profileEmail"
                width: parent.width
                text: root.settings ? root.settings.email : ""
                textFormat: Text.PlainText
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(14)
                elide: Text.ElideRight
            }
        }
    }
}
