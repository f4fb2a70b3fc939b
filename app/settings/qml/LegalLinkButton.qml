import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// A legal page as an underlined text link.
ActivatableSurface {
    id: root
    property string labelKey

    topPadding: 4
    bottomPadding: 4
    Accessible.role: Accessible.Link
    Accessible.name: Tr.t(labelKey)

    background: FocusRing { target: root; targetRadius: 4 }
    contentItem: Text {
        textFormat: Text.PlainText
        id: label
        text: Tr.t(root.labelKey)
        color: root.highlighted ? AppTheme.colors.textPrimary : AppTheme.colors.textSecondary
        font: AppTheme.textFont(13)
        Rectangle {
            objectName: "underline"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.baseline
            anchors.topMargin: 2
            height: 1
            color: label.color
        }
    }
}
