import QtQuick
import QtQuick.Controls
import Tavelin.Kit

// The recent terms, newest first (at most 12), under a header with a way
// to forget them; picking one searches it again.
Item {
    id: root
    property var terms: []
    signal picked(string term)
    signal cleared()

    Item {
        id: header
        width: parent.width
        height: 52
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: Tr.t("search_recent")
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(16, 600)
        }
        SearchTextButton {
            objectName: "searchRecentClear"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            label: Tr.t("search_recent_clear")
            onActivated: root.cleared()
        }
    }
    ListView {
        objectName: "searchRecentTerms"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.terms.slice(0, 12)
        delegate: ActivatableSurface {
            id: row
            required property string modelData
            width: ListView.view.width
            height: 48
            Accessible.name: modelData
            onActivated: root.picked(modelData)
            background: Rectangle { color: row.highlighted ? AppTheme.colors.surfaceRaised : "transparent" }
            contentItem: Item {
                AppIcon {
                    id: history
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "history"
                    size: 20
                    color: AppTheme.colors.textSecondary
                }
                Text {
                    anchors.left: history.right
                    anchors.leftMargin: 16
                    anchors.right: arrow.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: row.modelData
                    color: AppTheme.colors.textPrimary
                    font: AppTheme.textFont(15)
                    elide: Text.ElideRight
                }
                AppIcon {
                    id: arrow
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "north_west"
                    size: 18
                    color: AppTheme.colors.textSecondary
                }
            }
        }
    }
}
