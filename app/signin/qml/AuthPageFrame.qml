import QtQuick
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
    // The glow is a small painted texture scaled up (the gradient is soft
    // enough to lose nothing): a shader effect's own shaders would be
    // compiled before the first frame, on a software renderer a good part of
    // a first start.
    Item {
        objectName: "accentGlow"
        anchors.fill: parent
        clip: true

        Canvas {
            readonly property real radius: 0.75 * Math.min(parent.width, parent.height)
            readonly property color accent: AppTheme.colors.accent
            width: 128
            height: 128
            x: parent.width / 2 - width / 2
            y: parent.height / 2 - 0.35 * parent.height / 2 - height / 2
            scale: 2 * radius / width
            smooth: true
            onAccentChanged: requestPaint()
            onPaint: {
                const context = getContext("2d");
                context.reset();
                const glow = context.createRadialGradient(width / 2, height / 2, 0, width / 2, height / 2, width / 2);
                glow.addColorStop(0, Qt.rgba(accent.r, accent.g, accent.b, 0.07));
                glow.addColorStop(1, Qt.rgba(accent.r, accent.g, accent.b, 0));
                context.fillStyle = glow;
                context.fillRect(0, 0, width, height);
            }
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

            // The card's soft shadow, drawn once by RectangularGlow into a
            // picture whose middle stretches (scripts/effects): the effect
            // itself would load the graphical effects with their shader
            // compiler, and compile its shader, before the first frame.
            BorderImage {
                anchors.fill: cardBackground
                anchors.margins: -46
                border { left: 80; top: 80; right: 80; bottom: 80 }
                source: "qrc:/assets/effects/card_glow.png"
                smooth: true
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
