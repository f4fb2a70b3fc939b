import QtQuick
import Tavelin.Kit

// A centred progress ring while the guest data moves into the account; it
// closes when the move has ended.
FocusScope {
    id: dialog
    property int dialogId
    objectName: "guestMigrationProgress"
    implicitWidth: 104
    implicitHeight: 104
    Accessible.role: Accessible.ProgressBar
    Accessible.name: Tr.t("guest_migration_move")

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: AppTheme.scheme.surfaceContainerHigh
    }
    Spinner {
        anchors.centerIn: parent
        size: 40
        strokeWidth: 4
        color: AppTheme.colors.accent
        running: dialog.visible
    }
}
