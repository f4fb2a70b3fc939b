import QtQuick
import Tavelin.Kit

// A channel logo with its name below.
ActivatableSurface {
    id: root
    property string title
    property string logoUrl
    Accessible.name: title
    // Keeps the 1-pixel border in sight around the logo area.
    padding: 1

    background: Rectangle {
        radius: 8
        color: root.highlighted ? AppTheme.colors.surfaceRaised : AppTheme.colors.surface
        border.width: 1
        border.color: root.highlighted ? AppTheme.colors.accent : AppTheme.colors.border
        Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.OutCubic } }
        Behavior on border.color { ColorAnimation { duration: 140; easing.type: Easing.OutCubic } }
    }
    contentItem: Column {
        ArtworkImage {
            width: parent.width
            height: parent.height - titleText.height
            imageUrl: root.logoUrl
            fallbackIcon: "live_tv"
            fillMode: Image.PreserveAspectFit
            padding: 16
            // Inside the 1-pixel border of the rounded box; the title sits below.
            radius: 7
            roundTopOnly: true
        }
        Text {
            id: titleText
            width: parent.width
            leftPadding: 10
            rightPadding: 10
            bottomPadding: 10
            textFormat: Text.PlainText
            text: root.title
            color: AppTheme.colors.textSecondary
            font: AppTheme.textFont(12)
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
