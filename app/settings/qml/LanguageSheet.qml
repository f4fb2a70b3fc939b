import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// The language choice as a modal sheet from the bottom of its parent: a
// title, then one row per interface language. A tap closes the sheet first,
// then switches the language; a tap beside it only closes it.
Item {
    id: root
    // Switches the interface to the locale.
    signal chosen(string localeCode)

    anchors.fill: parent
    visible: false
    z: 10

    function open() { visible = true; sheetList.forceActiveFocus() }
    function close() { visible = false }

    Rectangle {
        objectName: "languageSheetBarrier"
        anchors.fill: parent
        color: Qt.rgba(AppTheme.colors.shadow.r, AppTheme.colors.shadow.g, AppTheme.colors.shadow.b, 0.35)
        MouseArea {
            anchors.fill: parent
            onClicked: root.close()
        }
    }
    Rectangle {
        objectName: "languageSheet"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.min(sheetList.contentHeight + 16, parent.height - 48)
        radius: 16
        color: AppTheme.scheme.surfaceContainerHigh
        // The rounding only at the top.
        Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: 16; color: parent.color }
        MouseArea { anchors.fill: parent }
        ListView {
            id: sheetList
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Keys.onEscapePressed: root.close()
            header: Text {
                objectName: "languageSheetTitle"
                x: 24
                width: sheetList.width - 48
                height: 48
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                text: Tr.t("language_picker_title")
                color: AppTheme.colors.textPrimary
                font: AppTheme.font("titleLarge")
            }
            model: LanguageOptionsModel {}
            delegate: LanguageRow {
                required property string localeCode
                objectName: "languageRow-" + localeCode
                width: sheetList.width
                onActivated: {
                    const code = localeCode
                    root.close()
                    root.chosen(code)
                }
            }
        }
    }
}
