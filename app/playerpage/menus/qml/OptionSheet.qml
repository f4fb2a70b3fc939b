import QtQuick
import Tavelin.Kit
import Tavelin.PlayerPage

// A sheet of options: the title, then the options, scrolling when they do
// not fit. The current option is bold in the accent colour with a check mark.
// Arrow keys move, Enter chooses, Escape closes without a choice.
BottomSheetFrame {
    id: root
    objectName: "optionSheet"
    property string title
    property var options: []
    signal chosen(int index)
    signal dismissed()

    Text {
        id: heading
        objectName: "optionSheetTitle"
        width: root.contentWidth
        textFormat: Text.PlainText
        text: root.title
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(20, 700)
        elide: Text.ElideRight
        bottomPadding: 8
    }
    ListView {
        id: list
        objectName: "optionList"
        width: root.contentWidth
        height: Math.min(contentHeight, root.availableHeight - heading.height - 8)
        clip: true
        focus: true
        model: root.options
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: {
            for (let i = 0; i < root.options.length; ++i) {
                if (root.options[i].selected)
                    return i
            }
            return 0
        }
        keyNavigationWraps: true
        Keys.onReturnPressed: root.chosen(currentIndex)
        Keys.onEnterPressed: root.chosen(currentIndex)
        Keys.onEscapePressed: root.dismissed()
        delegate: Rectangle {
            id: row
            required property int index
            required property var modelData
            objectName: "option-" + index
            width: ListView.view.width
            height: 48
            radius: 8
            color: ListView.isCurrentItem && list.activeFocus ? AppTheme.scheme.surfaceBright
                   : hover.hovered ? AppTheme.scheme.surfaceBright : "transparent"
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: mark.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: row.modelData.label
                elide: Text.ElideRight
                color: row.modelData.selected ? AppTheme.colors.accent : AppTheme.colors.textPrimary
                font: AppTheme.textFont(16, row.modelData.selected ? 700 : 400)
            }
            AppIcon {
                id: mark
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "check"
                size: 22
                color: AppTheme.colors.accent
                visible: row.modelData.selected
            }
            HoverHandler { id: hover }
            TapHandler { onTapped: root.chosen(row.index) }
        }
    }
}
