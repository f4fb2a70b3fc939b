import QtQuick
import QtQuick.Controls
import Tavelin.Kit

// The scope chips over the result sections; a scope without results shows
// the no-results line below the chips.
Item {
    id: root
    property var chips: []
    property var sections: []
    property string query
    signal scopePicked(int scope)
    signal opened(int scope, int index)

    ListView {
        id: chipRow
        objectName: "searchChips"
        width: parent.width
        height: 52
        orientation: ListView.Horizontal
        leftMargin: 16
        rightMargin: 16
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.chips
        delegate: ActivatableSurface {
            id: chip
            required property var modelData
            objectName: "searchChip-" + modelData.scope
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            height: 36
            leftPadding: 14
            rightPadding: 14
            Accessible.name: chipText.text
            onActivated: root.scopePicked(modelData.scope)
            background: Rectangle {
                radius: 18
                color: chip.modelData.selected ? AppTheme.colors.accent : (chip.highlighted ? AppTheme.colors.surfaceRaised : AppTheme.colors.surface)
                border.width: chip.modelData.selected ? 0 : 1
                border.color: AppTheme.colors.border
            }
            contentItem: Text {
                id: chipText
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                text: Tr.t(chip.modelData.labelKey) + " (" + chip.modelData.count + ")"
                color: chip.modelData.selected ? AppTheme.colors.onAccent : AppTheme.colors.textPrimary
                font: AppTheme.textFont(13, 600)
            }
        }
    }

    SearchMessageView {
        objectName: "searchScopeEmpty"
        anchors.top: chipRow.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.sections.length === 0
        icon: "search_off"
        text: Tr.t("search_no_results", { query: root.query })
    }

    Flickable {
        id: list
        objectName: "searchSections"
        anchors.top: chipRow.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.sections.length > 0
        contentHeight: column.height + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: DesktopScrollBar {}

        Column {
            id: column
            x: 16
            width: list.width - 32
            spacing: 8
            Repeater {
                model: root.sections
                SearchResultSection {
                    required property var modelData
                    objectName: "searchSection-" + modelData.scope
                    width: column.width
                    section: modelData
                    onShowAll: root.scopePicked(modelData.scope)
                    onOpened: (index) => root.opened(modelData.scope, index)
                }
            }
        }
    }
}
