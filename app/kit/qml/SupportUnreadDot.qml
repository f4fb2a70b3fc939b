import QtQuick
import Tavelin.Kit

// The mark of unread support replies.
Rectangle {
    property real size: 8
    width: size
    height: size
    radius: size / 2
    color: AppTheme.scheme.error
    Accessible.role: Accessible.Indicator
    Accessible.name: Tr.t("support_unread_semantics")
}
