import QtQuick
import Tavelin.Kit

// The brand mark at the left of the top bar; a click shows the first content tab.
ActivatableSurface {
    id: root
    Accessible.name: "Tavelin"
    background: Item {
        FocusRing { target: root; targetRadius: 6 }
    }
    contentItem: BrandMark {
        iconSize: 30
        titleSize: 21
        gap: 8
    }
}
