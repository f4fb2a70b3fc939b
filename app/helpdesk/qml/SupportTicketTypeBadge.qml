import QtQuick
import Tavelin.Kit

// A ticket's type: its name in the type's colour on the same colour at 12 %.
Rectangle {
    id: badge
    property string typeName
    property string labelKey
    readonly property color tone: typeName === "bug" ? AppTheme.scheme.error
                                : typeName === "request" ? AppTheme.scheme.primary
                                : typeName === "complaint" ? AppTheme.status.warning
                                : typeName === "review" ? AppTheme.status.info
                                : AppTheme.status.success
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: 6
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)

    Text {
        id: label
        objectName: "typeBadgeText"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: Tr.t(badge.labelKey)
        color: badge.tone
        font: AppTheme.textFont(12, 600)
    }
}
