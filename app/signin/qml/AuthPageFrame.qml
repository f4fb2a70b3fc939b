import QtQuick
import Qt5Compat.GraphicalEffects
import Tavelin.Kit

// The page of the wide sign-in cards: the theme background with a soft
// accent glow a little above the middle, and a centred column that scrolls
// when the window is too low: the brand mark, then the card (at most 420
// wide) holding the content.
Item {
    id: root
    default property alias content: cardColumn.data
    readonly property real cardPadding: 32

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    RadialGradient {
        objectName: "accentGlow"
        anchors.fill: parent
        verticalOffset: -0.35 * height / 2
        horizontalRadius: 0.75 * Math.min(width, height)
        verticalRadius: horizontalRadius
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.07) }
            GradientStop { position: 1.0; color: Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0) }
        }
    }

    CenteredScrollPanel {
        objectName: "authScroll"
        anchors.fill: parent
        maxWidth: 420
        leftPadding: 24
        rightPadding: 24
        topPadding: 48
        bottomPadding: 48

        BrandMark {
            objectName: "brandMark"
            anchors.horizontalCenter: parent.horizontalCenter
            iconSize: 36
            titleSize: 24
        }
        Item { width: 1; height: 28 }
        Item {
            id: card
            objectName: "authCard"
            width: parent.width
            height: cardColumn.implicitHeight + 2 * root.cardPadding

            RectangularGlow {
                anchors.fill: cardBackground
                glowRadius: 18
                spread: 0.05
                cornerRadius: 10 + glowRadius
                color: Qt.rgba(AppTheme.colors.shadow.r, AppTheme.colors.shadow.g, AppTheme.colors.shadow.b, 0.35)
            }
            Rectangle {
                id: cardBackground
                anchors.fill: parent
                radius: 10
                color: AppTheme.colors.surface
                border.width: 1
                border.color: AppTheme.colors.border
            }
            Column {
                id: cardColumn
                x: root.cardPadding
                y: root.cardPadding
                width: parent.width - 2 * root.cardPadding
            }
        }
    }
}
