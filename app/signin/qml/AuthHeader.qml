import QtQuick
import Tavelin.Kit

// The title and the line under it at the top of a sign-in card.
Column {
    id: root
    property string title
    property string subtitle
    width: parent ? parent.width : implicitWidth

    Text {
        objectName: "authTitle"
        width: parent.width
        textFormat: Text.PlainText
        text: root.title
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(26, 700)
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 8 }
    Text {
        objectName: "authSubtitle"
        width: parent.width
        textFormat: Text.PlainText
        text: root.subtitle
        color: AppTheme.colors.textSecondary
        font: AppTheme.textFont(14)
        lineHeight: 1.4
        wrapMode: Text.Wrap
    }
}
