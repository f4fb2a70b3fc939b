import QtQuick
import Tavelin.Kit
import Tavelin.Settings

// A label and its value on one row; the labels share one 150 px column so
// the values of consecutive rows line up.
Item {
    id: root
    property string labelKey
    property string value

    implicitHeight: Math.max(label.implicitHeight, valueText.implicitHeight)

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "infoLabel"
        width: 150
        text: Tr.t(root.labelKey)
        color: AppTheme.colors.textSecondary
        font: AppTheme.textFont(14)
        wrapMode: Text.Wrap
    }
    Text {
        id: valueText
        objectName: "infoValue"
        x: 150
        width: parent.width - 150
        text: root.value
        textFormat: Text.PlainText
        color: AppTheme.colors.textPrimary
        font: AppTheme.textFont(14)
        wrapMode: Text.WrapAnywhere
    }
}
