import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Tavelin.Kit
import Tavelin.Browse

// The route "search": the whole catalogue of one account searched at once,
// with scope chips and a section per kind, recent terms while the field is
// empty. The compact home shell opens it.
PageBase {
    id: page
    objectName: "searchPage"
    readonly property var screen: controller
    readonly property string body: screen ? screen.body : "start"
    readonly property string query: screen ? screen.query : ""

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }

    Item {
        id: topBar
        objectName: "searchTopBar"
        width: parent.width
        height: 64

        ActivatableSurface {
            id: back
            objectName: "searchBack"
            x: 8
            width: 48
            height: 48
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: Tr.t("button_back")
            onActivated: if (page.screen) page.screen.goBack()
            contentItem: AppIcon { name: "arrow_back"; size: 24 }
        }
        T.TextField {
            id: input
            objectName: "searchPageInput"
            anchors.left: back.right
            anchors.right: clear.visible ? clear.left : parent.right
            anchors.rightMargin: clear.visible ? 0 : 16
            anchors.verticalCenter: parent.verticalCenter
            height: 48
            leftPadding: 8
            verticalAlignment: TextInput.AlignVCenter
            focus: true
            color: AppTheme.colors.textPrimary
            font: AppTheme.textFont(18)
            selectByMouse: true
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeySearch
            background: Item {}
            cursorDelegate: Rectangle {
                width: 2
                color: AppTheme.colors.accent
                visible: input.activeFocus && input.cursorVisible
            }
            Text {
                anchors.fill: parent
                anchors.leftMargin: input.leftPadding
                visible: input.text.length === 0
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                text: Tr.t("search_hint")
                color: AppTheme.colors.textMuted
                font: AppTheme.textFont(18)
            }
            onTextEdited: if (page.screen) page.screen.setFieldText(text, cursorPosition)
            onAccepted: if (page.screen) page.screen.recordQuery()
            Component.onCompleted: forceActiveFocus()
        }
        ActivatableSurface {
            id: clear
            objectName: "searchClear"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            visible: page.query.length > 0
            Accessible.name: Tr.t("search_clear")
            onActivated: if (page.screen) page.screen.clearField()
            contentItem: AppIcon { name: "close"; size: 22 }
        }
        // A term picked or a cleared field comes back into the field.
        Connections {
            target: page.screen
            function onFieldChanged() {
                if (input.text !== page.screen.fieldText) {
                    input.text = page.screen.fieldText
                    input.cursorPosition = input.text.length
                }
            }
        }
    }

    Item {
        id: content
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        SearchMessageView {
            objectName: "searchStart"
            anchors.fill: parent
            visible: page.body === "start"
            icon: "search"
            text: Tr.t("search_type_to_search", { contentType: Tr.t("search_content_all") })
        }
        SearchRecentList {
            objectName: "searchRecent"
            anchors.fill: parent
            visible: page.body === "recent"
            terms: page.screen ? page.screen.recentTerms : []
            onPicked: (term) => page.screen.pickRecentTerm(term)
            onCleared: page.screen.clearRecentTerms()
        }
        SearchMessageView {
            objectName: "searchNoResults"
            anchors.fill: parent
            visible: page.body === "noResults"
            icon: "search_off"
            text: Tr.t("search_no_results", { query: page.query })
        }
        SearchResultsView {
            objectName: "searchResults"
            anchors.fill: parent
            visible: page.body === "results"
            chips: page.screen ? page.screen.chips : []
            sections: page.screen ? page.screen.sections : []
            query: page.query
            onScopePicked: (scope) => page.screen.setScope(scope)
            onOpened: (scope, index) => page.screen.openResultAt(scope, index)
        }
    }
}
