import QtQuick
import QtQuick.Controls
import Tavelin.Kit
import Tavelin.Browse

// The route "category-visibility": the categories of one section, a switch
// each, in a card at most 720 wide. The list is virtual, so a provider with
// thousands of categories scrolls as smoothly as one with ten.
PageBase {
    id: page
    objectName: "categoryVisibilityPage"
    readonly property var screen: controller
    readonly property string status: screen ? screen.status : "initial"
    readonly property real columnWidth: Math.min(720, Math.max(0, width - 48))
    readonly property real columnX: (width - columnWidth) / 2
    readonly property int cardPadding: 20

    Component.onCompleted: body.forceActiveFocus()

    FocusScope {
        id: body
        anchors.fill: parent
        focus: true
        // Escape goes back as the header's button does.
        Keys.onEscapePressed: (event) => {
            event.accepted = true
            if (page.screen)
                page.screen.goBack()
        }

        Rectangle {
            anchors.fill: parent
            color: AppTheme.colors.background
        }

        Item {
            id: headerBar
            objectName: "headerBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 68

            ActivatableSurface {
                id: backButton
                objectName: "backButton"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 44
                implicitHeight: 44
                Accessible.name: Tr.t("button_back")
                ToolTip.visible: hovered
                ToolTip.text: Tr.t("button_back")
                onActivated: if (page.screen) page.screen.goBack()
                background: Rectangle {
                    radius: width / 2
                    color: backButton.highlighted ? AppTheme.colors.surfaceRaised : "transparent"
                }
                contentItem: AppIcon {
                    name: "arrow_back"
                    size: 24
                }
            }
            Text {
                objectName: "pageTitle"
                anchors.left: backButton.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: Tr.t("category_visibility_manage")
                color: AppTheme.colors.textPrimary
                font: AppTheme.font("headlineSmall")
                elide: Text.ElideRight
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: AppTheme.colors.border
            }
        }

        ListView {
            id: list
            objectName: "categoryList"
            anchors.top: headerBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: page.screen ? page.screen.categories : null
            reuseItems: true
            ScrollBar.vertical: ScrollBar {}

            header: Item {
                id: cardTop
                width: list.width
                height: 24 + page.cardPadding + cardHead.implicitHeight + 8

                // The card's upper edge; its sides continue in every row.
                Item {
                    x: page.columnX
                    y: 24
                    width: page.columnWidth
                    height: parent.height - 24
                    clip: true
                    Rectangle {
                        width: parent.width
                        height: parent.height + 16
                        radius: 8
                        color: AppTheme.colors.surface
                        border.width: 1
                        border.color: AppTheme.colors.border
                    }
                }
                Column {
                    id: cardHead
                    x: page.columnX + page.cardPadding
                    y: 24 + page.cardPadding
                    width: Math.max(0, page.columnWidth - 2 * page.cardPadding)
                    spacing: 14

                    Text {
                        objectName: "cardTitle"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: Tr.t("category_visibility_title").toUpperCase()
                        color: AppTheme.colors.textSecondary
                        font: AppTheme.textFont(12, 700, 1.0)
                    }
                    Item {
                        visible: page.status === "initial" || page.status === "loading"
                        width: parent.width
                        height: 72
                        Spinner {
                            objectName: "loadingIndicator"
                            anchors.centerIn: parent
                            size: 32
                            strokeWidth: 3
                            color: AppTheme.colors.accent
                            running: parent.visible
                        }
                    }
                    Text {
                        objectName: "errorText"
                        visible: page.status === "error"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: page.screen ? Tr.t(page.screen.errorMessage) : ""
                        color: AppTheme.scheme.error
                        font: AppTheme.font("bodyLarge")
                        wrapMode: Text.Wrap
                    }
                    Text {
                        visible: page.status === "loaded"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: Tr.t("category_visibility_subtitle")
                        color: AppTheme.colors.textSecondary
                        font: AppTheme.font("bodyMedium")
                        wrapMode: Text.Wrap
                        lineHeight: 1.3
                    }
                    Flow {
                        objectName: "typeChips"
                        visible: page.status === "loaded"
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: [
                                { type: "movie", label: Tr.t("nav_movies") },
                                { type: "series", label: Tr.t("nav_series") },
                                { type: "live", label: Tr.t("nav_tv") }
                            ]
                            CategoryTypeChip {
                                required property var modelData
                                objectName: "chip-" + modelData.type
                                label: modelData.label
                                selected: page.screen !== null && page.screen.selectedType === modelData.type
                                onActivated: if (page.screen) page.screen.selectType(modelData.type)
                            }
                        }
                    }
                    Text {
                        objectName: "emptyText"
                        visible: page.status === "loaded" && list.count === 0
                        width: parent.width
                        topPadding: 8
                        bottomPadding: 8
                        textFormat: Text.PlainText
                        text: Tr.t("category_visibility_empty")
                        color: AppTheme.colors.textMuted
                        font: AppTheme.font("bodyMedium")
                        wrapMode: Text.Wrap
                    }
                }
            }

            delegate: Item {
                id: row
                required property string categoryId
                required property string name
                required property bool shown
                width: list.width
                height: 56

                Rectangle {
                    x: page.columnX
                    width: page.columnWidth
                    height: parent.height
                    color: AppTheme.colors.surface
                    Rectangle { width: 1; height: parent.height; color: AppTheme.colors.border }
                    Rectangle { x: parent.width - 1; width: 1; height: parent.height; color: AppTheme.colors.border }
                }
                CategoryToggleRow {
                    objectName: "categoryRow-" + row.categoryId
                    x: page.columnX + page.cardPadding - 12
                    width: Math.max(0, page.columnWidth - 2 * page.cardPadding + 24)
                    height: parent.height
                    title: row.name
                    checked: row.shown
                    onSwitched: (value) => { if (page.screen) page.screen.setVisibility(row.categoryId, value) }
                }
            }

            footer: Item {
                width: list.width
                height: page.cardPadding + 32

                // The card's lower edge.
                Item {
                    x: page.columnX
                    width: page.columnWidth
                    height: page.cardPadding
                    clip: true
                    Rectangle {
                        y: -16
                        width: parent.width
                        height: parent.height + 16
                        radius: 8
                        color: AppTheme.colors.surface
                        border.width: 1
                        border.color: AppTheme.colors.border
                    }
                }
            }
        }
    }
}
