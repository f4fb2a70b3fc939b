import QtQuick
import QtQuick.Controls
import Tavelin.Kit
import Tavelin.Helpdesk

// The route "support-ticket-create": the type, the subject and the first
// message of a new ticket. The fields are checked when the form is sent.
PageBase {
    id: page
    objectName: "createSupportTicketPage"
    readonly property var screen: controller
    readonly property bool submitting: screen ? screen.submitting : false

    function submitForm() {
        if (!page.screen || page.submitting)
            return
        page.forceActiveFocus()
        page.screen.submit(subjectField.text, messageField.text)
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    SupportHeaderBar {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: Tr.t("support_new_ticket")
        onBack: if (page.screen) page.screen.goBack()
    }
    Flickable {
        id: body
        objectName: "formBody"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: form.height + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}

        Column {
            id: form
            x: 20
            y: 20
            width: Math.min(720, body.width - 40)
            Text {
                textFormat: Text.PlainText
                text: Tr.t("support_type_label")
                color: AppTheme.scheme.onSurface
                font: AppTheme.textFont(15, 600)
            }
            Item { width: 1; height: 8 }
            Flow {
                objectName: "typeChips"
                width: parent.width
                spacing: 8
                Repeater {
                    model: [
                        { name: "bug", key: "support_type_bug" },
                        { name: "complaint", key: "support_type_complaint" },
                        { name: "request", key: "support_type_request" },
                        { name: "review", key: "support_type_review" },
                        { name: "thanks", key: "support_type_thanks" }
                    ]
                    ActivatableSurface {
                        id: chip
                        required property var modelData
                        readonly property bool selected: page.screen && page.screen.type === modelData.name
                        objectName: "typeChip-" + modelData.name
                        enabled: !page.submitting
                        implicitHeight: 34
                        leftPadding: 14
                        rightPadding: 14
                        Accessible.name: chipText.text
                        Accessible.checked: selected
                        onActivated: page.screen.chooseType(modelData.name)
                        background: Rectangle {
                            radius: 8
                            opacity: chip.enabled ? 1 : 0.6
                            color: chip.selected ? AppTheme.scheme.secondaryContainer : (chip.highlighted ? AppTheme.colors.surfaceRaised : "transparent")
                            border.width: chip.selected ? 0 : 1
                            border.color: AppTheme.scheme.outlineVariant
                            FocusRing { target: chip; targetRadius: 8 }
                        }
                        contentItem: Text {
                            id: chipText
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.PlainText
                            text: Tr.t(chip.modelData.key)
                            color: chip.selected ? AppTheme.scheme.onSecondaryContainer : AppTheme.scheme.onSurface
                            font: AppTheme.textFont(14, 500)
                        }
                    }
                }
            }
            Item { width: 1; height: 20 }
            SupportTextField {
                id: subjectField
                objectName: "subjectField"
                width: parent.width
                enabled: !page.submitting
                label: Tr.t("support_subject_label")
                hint: Tr.t("support_subject_hint")
                error: page.screen ? page.screen.subjectError : ""
                maxLength: 120
                onAccepted: messageField.forceActiveFocus()
            }
            Item { width: 1; height: 12 }
            SupportTextField {
                id: messageField
                objectName: "messageField"
                width: parent.width
                enabled: !page.submitting
                label: Tr.t("support_message_label")
                hint: Tr.t("support_message_hint")
                error: page.screen ? page.screen.messageError : ""
                multiline: true
                minLines: 5
                maxLines: 10
                maxLength: 1000
            }
            Item { width: 1; height: 24 }
            ActivatableSurface {
                id: submit
                objectName: "submitButton"
                width: parent.width
                implicitHeight: 48
                enabled: !page.submitting
                Accessible.name: Tr.t("support_submit")
                onActivated: page.submitForm()
                background: Rectangle {
                    radius: 24
                    color: AppTheme.scheme.primary
                    opacity: submit.enabled ? (submit.highlighted ? 0.9 : 1) : 0.6
                    FocusRing { target: submit; targetRadius: 24 }
                }
                contentItem: Item {
                    Text {
                        objectName: "submitLabel"
                        anchors.centerIn: parent
                        visible: !page.submitting
                        textFormat: Text.PlainText
                        text: Tr.t("support_submit")
                        color: AppTheme.scheme.onPrimary
                        font: AppTheme.textFont(15, 600)
                    }
                    Spinner {
                        objectName: "submitSpinner"
                        anchors.centerIn: parent
                        visible: page.submitting
                        running: visible
                        size: 20
                        color: AppTheme.scheme.onPrimary
                    }
                }
            }
        }
    }
    SnackHost {
        id: snacks
        objectName: "supportSnacks"
    }
    Connections {
        target: page.screen
        function onSnackRequested(text) { snacks.showSnackMessage(text) }
    }
}
