/*
 * Keeps the grid and the category rail of one content tab in step with three sources: the browser
 * state, the home content and the search query. A change in one of them runs the same refresh,
 * which narrows the visible items by the query, hands them to the tile list, rebuilds the rail
 * entries and then signals the bound properties that moved. Taps travel the other way: a row is
 * turned into its entry, the entry into a filter on the browser model, and the browser's state
 * change comes back through refresh.
 */
#include "app/browse/content/content_tab_model.h"

#include "app/browse/content/content_kinds.h"
#include "app/browse/search/desktop_search_model.h"
#include "app/browse/search/search_match.h"
#include "app/core/message_key.h"

namespace tavelin {

QVariant TileListModel::data(const QModelIndex& index, int role) const
{
    // tileAt indexes its list without a check, so a row outside the list has to stop here.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const TileData tile = tileAt(index.row());
    switch (role) {
    case ItemIdRole: return tile.itemId;
    case TitleRole: return tile.title;
    case ImageUrlRole: return tile.imageUrl;
    case ProgressRole: return tile.progress;
    default: return {};
    }
}

QHash<int, QByteArray> TileListModel::roleNames() const
{
    return {{ItemIdRole, "itemId"}, {TitleRole, "title"}, {ImageUrlRole, "imageUrl"}, {ProgressRole, "progress"}};
}

namespace {

QString kindName(RailEntry::Kind kind)
{
    switch (kind) {
    case RailEntry::Kind::continueWatching: return QStringLiteral("continueWatching");
    case RailEntry::Kind::favorites: return QStringLiteral("favorites");
    case RailEntry::Kind::watchLater: return QStringLiteral("watchLater");
    case RailEntry::Kind::all: return QStringLiteral("all");
    // Leaves the switch for the return below, so each path returns a string. Without a default
    // label, compilers can warn when a new kind is missing here.
    case RailEntry::Kind::category: break;
    }
    return QStringLiteral("category");
}

} // namespace

int RailEntryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant RailEntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const RailEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case LabelKeyRole: return entry.labelKey;
    case NameRole: return entry.name;
    case IconRole: return entry.icon;
    case SelectedRole: return entry.selected;
    case CategoryIdRole: return entry.categoryId;
    case KindRole: return kindName(entry.kind);
    default: return {};
    }
}

QHash<int, QByteArray> RailEntryListModel::roleNames() const
{
    return {{LabelKeyRole, "labelKey"}, {NameRole, "name"}, {IconRole, "icon"}, {SelectedRole, "selected"}, {CategoryIdRole, "categoryId"}, {KindRole, "kind"}};
}

void RailEntryListModel::show(std::vector<RailEntry> entries)
{
    // The sizes are compared first because std::equal reads as many old entries as there are new
    // ones and would run past a shorter old list.
    const bool sameRows = entries.size() == entries_.size()
        && std::equal(entries.begin(), entries.end(), entries_.begin(), [](const RailEntry& a, const RailEntry& b) { return a.sameEntry(b); });
    if (!sameRows) {
        beginResetModel();
        entries_ = std::move(entries);
        endResetModel();
        return;
    }
    // The rows are the same, so just the changed selection flags are told and the view keeps its
    // position. Moving from row 0 to row 3 of 10 tells rows 0 and 3 and skips the other eight. The
    // flag is stored before the signal, since views read it back in response.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].selected == entries_[i].selected) continue;
        entries_[i].selected = entries[i].selected;
        const QModelIndex changed = index(static_cast<int>(i));
        Q_EMIT dataChanged(changed, changed, {SelectedRole});
    }
}

ContentTabModel::~ContentTabModel() = default;

void ContentTabModel::activateFixedEntry(int row)
{
    if (row >= 0 && row < static_cast<int>(fixed_.entries().size())) activate(fixed_.entries()[static_cast<std::size_t>(row)]);
}

void ContentTabModel::activateCategoryEntry(int row)
{
    if (row >= 0 && row < static_cast<int>(categories_.entries().size())) activate(categories_.entries()[static_cast<std::size_t>(row)]);
}

namespace {

template <class Kind>
class TileListModelOf final : public TileListModel {
public:
    using Item = typename Kind::Browsing::Item;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : static_cast<int>(items_.size()); }
    TileData tileAt(int row) const override { return Kind::tileOf(items_[row], progress_); }

    const ItemList<Item>& items() const { return items_; }

    void show(ItemList<Item> items, QHash<QString, WatchProgress> progress)
    {
        // For another list the progress is replaced inside the same reset, so new rows are not
        // shown with the progress of the old ones.
        if (!items.isSameList(items_)) {
            beginResetModel();
            items_ = std::move(items);
            progress_ = std::move(progress);
            endResetModel();
            return;
        }
        if (progress == progress_) return;
        progress_ = std::move(progress);
        // The progress map does not tell which rows it affects, so the whole range is refreshed,
        // but for the progress role alone. An empty list has no first or last index to report.
        if (!items_.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {ProgressRole});
    }

private:
    ItemList<Item> items_;
    QHash<QString, WatchProgress> progress_;
};

template <class Kind>
class ContentTabModelOf final : public ContentTabModel {
public:
    using Browser = ContentBrowserModel<typename Kind::Browsing>;
    using Item = typename Kind::Browsing::Item;

    // The browser, the content and the search are held by reference and must outlive the tab. The
    // closing refresh fills the lists at once, without waiting for a first state change.
    ContentTabModelOf(Browser& browser, const StateHolder<HomeContentState>& content, DesktopSearchModel& search, Opener open)
        : browser_(browser), content_(content), search_(search), open_(std::move(open))
    {
        connect(&browser_, &StateHolderBase::stateChanged, this, &ContentTabModelOf::refresh);
        connect(&search_, &StateHolderBase::stateChanged, this, &ContentTabModelOf::refresh);
        // A new snapshot may bring other categories while the items stay equal.
        connect(&content_, &StateHolderBase::stateChanged, this, &ContentTabModelOf::refresh);
        refresh();
    }

    QString contentType() const override { return Kind::contentType(); }
    bool offersWatchLater() const override { return Kind::offersWatchLater; }
    int tileCount() const override { return tiles_.rowCount(); }
    QString query() const override { return search_.query(); }
    int sortOrder() const override { return static_cast<int>(browser_.state().sortOrder); }
    bool isDefaultSort() const override { return browser_.state().sortOrder == Browser::allowedSortOrders().front(); }
    QVariantList sortOrders() const override
    {
        QVariantList orders;
        for (const ContentSortOrder order : Browser::allowedSortOrders()) {
            orders.append(QVariantMap{{QStringLiteral("order"), static_cast<int>(order)}, {QStringLiteral("labelKey"), labelKey(order)}});
        }
        return orders;
    }

    // Any int can be held by the enum, so the cast itself rejects nothing. The browser model is
    // what ignores an order the kind does not allow.
    void setSortOrder(int order) override { browser_.setSortOrder(static_cast<ContentSortOrder>(order)); }

    void openTile(int row) override
    {
        // Rows count the tiles left after the search, the same list the grid shows. An empty
        // opener is checked because calling one would throw.
        if (row < 0 || row >= tiles_.rowCount() || !open_) return;
        open_(CatalogItem(tiles_.items()[row]), Kind::contentType());
    }

protected:
    TileListModel* tileModel() override { return &tiles_; }

    // The entry is a reference into the rail's own list, which a state change can replace through
    // refresh. Each case therefore reads it before the browser call takes effect and not
    // afterwards.
    void activate(const RailEntry& entry) override
    {
        switch (entry.kind) {
        case RailEntry::Kind::continueWatching: browser_.showContinueWatching(); break;
        case RailEntry::Kind::favorites: browser_.showFavorites(); break;
        case RailEntry::Kind::watchLater: browser_.showWatchLater(); break;
        case RailEntry::Kind::all: browser_.showAll(); break;
        case RailEntry::Kind::category: browser_.selectCategory(entry.categoryId); break;
        }
    }

private:
    void refresh()
    {
        const auto& state = browser_.state();
        const int previousCount = tiles_.rowCount();
        // The old values are copied before they are overwritten, and the signals come last, so a
        // binding that reads back finds the lists already updated.
        const QString previousQuery = shownQuery_;
        const ContentSortOrder previousOrder = shownOrder_;
        shownQuery_ = search_.query();
        shownOrder_ = state.sortOrder;
        tiles_.show(filterBySearchText(state.items, &Kind::titleOf, shownQuery_), state.progressById);
        showRail(state);
        // This covers the count and the query, not the tiles themselves. Switching from a category
        // of 12 items to another of 12 emits nothing here, and the grid learns of it from the tile
        // list's reset. A longer query that still matches 5 tiles does emit, because the query
        // property changed.
        if (tiles_.rowCount() != previousCount || shownQuery_ != previousQuery) Q_EMIT tilesChanged();
        if (shownOrder_ != previousOrder) Q_EMIT sortChanged();
    }

    void showRail(const typename Browser::State& state)
    {
        const ContentFilterType filter = state.filter;
        std::vector<RailEntry> fixed;
        fixed.push_back({RailEntry::Kind::continueWatching, messageKey(u"desktop_rail_continue_watching"), {}, QStringLiteral("play_circle"), {},
            filter == ContentFilterType::continueWatching});
        fixed.push_back({RailEntry::Kind::favorites, messageKey(u"desktop_rail_favorites"), {}, QStringLiteral("favorite_border"), {},
            filter == ContentFilterType::favorites});
        // Without watch later the fixed list has two rows instead of three.
        if (Kind::offersWatchLater) {
            fixed.push_back({RailEntry::Kind::watchLater, messageKey(u"desktop_rail_watch_later"), {}, QStringLiteral("schedule"), {},
                filter == ContentFilterType::watchLater});
        }
        fixed_.show(std::move(fixed));

        std::vector<RailEntry> categories;
        categories.push_back({RailEntry::Kind::all, messageKey(u"home_category_all"), {}, {}, {}, filter == ContentFilterType::all});
        // Until the content is loaded there are no categories, and the rail shows the "all" entry
        // alone.
        const auto* loaded = content_.state().as<HomeContentLoaded>();
        const QList<MediaCategory> all = loaded ? Kind::categoriesOf(loaded->snapshot) : QList<MediaCategory>();
        for (const MediaCategory& category : Browser::visibleCategories(state, all)) {
            // If the selected category is hidden or gone from the snapshot, no rail row is marked,
            // as "all" is marked for its own filter only.
            const bool selected = filter == ContentFilterType::category && state.selectedCategoryId == category.id;
            categories.push_back({RailEntry::Kind::category, {}, category.name, {}, category.id, selected});
        }
        categories_.show(std::move(categories));
    }

    Browser& browser_;
    const StateHolder<HomeContentState>& content_;
    DesktopSearchModel& search_;
    Opener open_;
    TileListModelOf<Kind> tiles_;
    QString shownQuery_;
    // Starts at the default order, so the first refresh signals a sort change only when the
    // browser already uses another one.
    ContentSortOrder shownOrder_ = Browser::allowedSortOrders().front();
};

} // namespace

// The three factories keep the template private to this source and hand out the abstract type. The
// tiles struct must match the browser model: MovieTiles names MovieBrowsing, the traits of
// MovieBrowserModel, and another pairing would not compile.
std::unique_ptr<ContentTabModel> ContentTabModel::movies(MovieBrowserModel& model, const StateHolder<HomeContentState>& content,
    DesktopSearchModel& search, Opener open)
{
    return std::make_unique<ContentTabModelOf<MovieTiles>>(model, content, search, std::move(open));
}

std::unique_ptr<ContentTabModel> ContentTabModel::series(SeriesBrowserModel& model, const StateHolder<HomeContentState>& content,
    DesktopSearchModel& search, Opener open)
{
    return std::make_unique<ContentTabModelOf<SeriesTiles>>(model, content, search, std::move(open));
}

std::unique_ptr<ContentTabModel> ContentTabModel::live(LiveBrowserModel& model, const StateHolder<HomeContentState>& content,
    DesktopSearchModel& search, Opener open)
{
    return std::make_unique<ContentTabModelOf<LiveTiles>>(model, content, search, std::move(open));
}

} // namespace tavelin
