import QtQuick
import Tavelin.Kit
import Tavelin.Browse

// The search field of one content tab over the home page's search model.
SearchField {
    id: root
    // The DesktopSearchModel of the home page.
    property var search: null
    // The tab index: 0 movies, 1 series, 2 TV channels.
    property int tab: 0

    objectName: "desktopSearchBar"
    hint: Tr.t(tab === 0 ? "search_movies" : tab === 1 ? "search_series" : tab === 2 ? "search_channels" : "search_hint")
    text: search ? search.fieldText : ""
    recentTerms: search ? search.recentTerms : []
    recentLabel: Tr.t("search_recent")
    recentClearLabel: Tr.t("search_recent_clear")
    clearLabel: Tr.t("search_clear")
    onEdited: (text) => { if (search) search.setQueryDebounced(text) }
    onSubmitted: if (search) search.recordCurrentText()
    onCleared: if (search) search.clear()
    onPickedRecent: (term) => { if (search) search.selectTerm(term) }
    onClearedRecent: if (search) search.clearRecentTerms()
    onFieldFocusChanged: (focused) => { if (search) search.focused = focused }
}
