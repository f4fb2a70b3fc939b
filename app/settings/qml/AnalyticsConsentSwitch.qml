import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The consent to analytics and crash reports as a switch row, with a
// controller of its own. Turning it off takes effect at once, without a
// question, except in the compact form, which asks first.
ActivatableSurface {
    id: root
    property bool compact: false
    signal saveFailed()
    readonly property bool checked: consent.enabled

    topPadding: 10
    bottomPadding: 10
    Accessible.role: Accessible.CheckBox
    Accessible.name: Tr.t("analytics_consent_title")
    Accessible.checkable: true
    Accessible.checked: checked
    onActivated: consent.setEnabled(!consent.enabled)

    AnalyticsConsentSwitchModel {
        id: consent
        compact: root.compact
        onSaveFailed: root.saveFailed()
    }

    background: Rectangle {
        radius: 6
        color: root.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: Item {
        implicitHeight: Math.max(texts.implicitHeight, track.height)
        AppIcon {
            id: icon
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            name: "insights"
            size: 22
            color: AppTheme.colors.textSecondary
        }
        Column {
            id: texts
            anchors.left: icon.right
            anchors.leftMargin: 14
            anchors.right: track.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: Tr.t("analytics_consent_title")
                color: AppTheme.colors.textPrimary
                font: AppTheme.textFont(15, 500)
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: Tr.t(root.compact ? "analytics_consent_subtitle_short" : "analytics_consent_subtitle")
                color: AppTheme.colors.textSecondary
                font: AppTheme.textFont(13)
                wrapMode: Text.Wrap
            }
        }
        SwitchTrack {
            id: track
            objectName: "consentSwitch"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            checked: root.checked
        }
    }
}
