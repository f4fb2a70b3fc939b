// Renders assets/effects/card_glow.png, the card glow of the sign-in pages
// drawn once by RectangularGlow, for a BorderImage to stretch. Under a real
// OpenGL renderer (the offscreen one draws no shader effects), from the
// repository's top folder:
//   QT_QPA_PLATFORM=xcb xvfb-run -a /usr/lib/qt6/bin/qmltestrunner -input scripts/effects/render_card_glow.qml
// The glow reaches 46 px
// (glow radius and corner radius) past the card; 80 px from the image's
// edge the rows and columns no longer change, so the middle stretches
// without changing the picture.
import QtQuick
import QtTest
import Qt5Compat.GraphicalEffects

Item {
    width: 212
    height: 212

    Item {
        id: picture
        width: 212
        height: 212

        RectangularGlow {
            x: 46
            y: 46
            width: 120
            height: 120
            // As the sign-in card had it: black is the shadow of both themes.
            glowRadius: 18
            spread: 0.05
            cornerRadius: 10 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.35)
        }
    }

    TestCase {
        name: "RenderCardGlow"
        when: windowShown

        function test_render() {
            let saved = false;
            picture.grabToImage(result => saved = result.saveToFile("assets/effects/card_glow.png"));
            tryVerify(() => saved, 5000);
        }
    }
}
