/*
 * Derives what a content tab shows from five sources: the catalogue, favourites, watch later,
 * watch progress and hidden categories. The constructor and the signal handlers copy the part of
 * each source that concerns the model's type into members, and a new state is then built from
 * those copies and published. A new catalogue or sort order must pass through the sorted list,
 * then the category index, then the state, because the index matches the sorted list by position.
 * ContentBrowserScope creates the movie, series and live models on first use and closes them
 * together.
 */
#include "app/browse/content/content_browser_model.h"

#include "app/browse/content/fold_search_text.h"
#include "app/browse/detail/detail_rules.h"
#include "app/catalog/lists/user_list_records.h"
#include "app/core/detached_task.h"
#include "app/core/message_key.h"

#include <algorithm>
#include <variant>

namespace tavelin {
namespace {

// The ids of one type in a set of user-list keys ("movie:12" → "12").
template <class Keys>
QSet<QString> idsOfType(const Keys& keys, StreamType type)
{
    // The colon belongs to the prefix, so a type whose text merely begins with this one does not
    // match, and mid() cuts exactly where the id starts.
    const QString prefix = wireText(type) + u':';
    QSet<QString> ids;
    for (const QString& key : keys) {
        if (key.startsWith(prefix)) ids.insert(key.mid(prefix.size()));
    }
    return ids;
}

// One row of a sort: the item's place in the provider's list, which leads back to the item and
// settles ties, and the key the chosen order needs. The other keys stay empty.
struct SortEntry {
    qsizetype position;
    QString name;
    std::optional<double> rating;
    std::optional<std::int64_t> added;
};

// -1 when a goes first, 1 when b does, 0 for a tie; an absent key goes last.
template <class T>
int compareDescendingAbsentLast(const std::optional<T>& a, const std::optional<T>& b)
{
    if (!a && !b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    // Larger values go first: 7.5 against 8.2 gives 1, so 8.2 leads, while 7.5 against an absent
    // rating gives -1.
    if (*a > *b) return -1;
    if (*a < *b) return 1;
    return 0;
}

} // namespace

QString labelKey(ContentSortOrder order)
{
    switch (order) {
    case ContentSortOrder::panel: return messageKey(u"sort_panel_order");
    case ContentSortOrder::nameAscending: return messageKey(u"sort_name_asc");
    case ContentSortOrder::nameDescending: return messageKey(u"sort_name_desc");
    case ContentSortOrder::rating: return messageKey(u"sort_rating");
    case ContentSortOrder::recentlyAdded: return messageKey(u"sort_recently_added");
    }
    // Reached only by a value outside the enumeration.
    return messageKey(u"sort_panel_order");
}

const std::vector<ContentSortOrder>& MovieBrowsing::allowedSortOrders()
{
    // The first entry is the order a new model starts with, and setSortOrder() refuses an order
    // that is not listed.
    static const std::vector<ContentSortOrder> orders = {ContentSortOrder::recentlyAdded, ContentSortOrder::panel, ContentSortOrder::nameAscending,
        ContentSortOrder::nameDescending, ContentSortOrder::rating};
    return orders;
}

std::optional<double> MovieBrowsing::ratingOf(const Movie& movie)
{
    // Zero or less counts as unrated. Such movies sort last and keep the provider's order among
    // themselves.
    return movie.rating > 0 ? std::optional<double>(movie.rating) : std::nullopt;
}

std::optional<std::int64_t> MovieBrowsing::addedOf(const Movie& movie)
{
    const std::int64_t millis = movie.added.millisecondsSinceEpoch();
    // The epoch itself, or anything earlier, counts as no date, so the movie sorts behind the
    // dated ones.
    return millis > 0 ? std::optional<std::int64_t>(millis) : std::nullopt;
}

const std::vector<ContentSortOrder>& SeriesBrowsing::allowedSortOrders() { return MovieBrowsing::allowedSortOrders(); }

std::optional<double> SeriesBrowsing::ratingOf(const Series& series)
{
    return series.rating > 0 ? std::optional<double>(series.rating) : std::nullopt;
}

std::optional<std::int64_t> SeriesBrowsing::addedOf(const Series& series)
{
    const std::int64_t millis = series.added.millisecondsSinceEpoch();
    return millis > 0 ? std::optional<std::int64_t>(millis) : std::nullopt;
}

bool SeriesBrowsing::hasNextEpisode(const Series& series, const WatchProgress& entry)
{
    // The entry's stream id is looked up as an episode of the series. When one follows it, a
    // finished episode still keeps the series in continue watching.
    return nextEpisodeAfter(series, entry.streamId).has_value();
}

const std::vector<ContentSortOrder>& LiveBrowsing::allowedSortOrders()
{
    // Panel comes first and is therefore the starting order for channels, unlike movies and
    // series.
    static const std::vector<ContentSortOrder> orders = {ContentSortOrder::panel, ContentSortOrder::nameAscending};
    return orders;
}

const QString& LiveBrowsing::nameOf(const LiveStream& channel)
{
    // A display name that is set but empty falls back to the plain name. The result refers into
    // the channel, so it must not outlive it.
    return channel.displayName && !channel.displayName->isEmpty() ? *channel.displayName : channel.name;
}

template <class Traits>
ContentBrowserModel<Traits>::ContentBrowserModel(Sources sources, QObject* parent)
    : Base(State{ContentFilterType::all, std::nullopt, {}, {}, {}, {}, Traits::allowedSortOrders().front()}, parent), sources_(std::move(sources))
{
    // The members are filled in the order they depend on one another: the items, their sorting,
    // then the category index over the sorted list. The connections follow once everything is
    // read, and recompute() replaces the empty starting state.
    readContent();
    sortedItems_ = sortItems(this->state().sortOrder);
    indexCategories();
    readFavorites();
    readWatchLater();
    progressEntries_ = progressEntriesOfType();
    hiddenCategoryIds_ = readHidden();

    subscriptions_.push_back(QObject::connect(sources_.content.get(), &StateHolderBase::stateChanged, this, [this] { onContent(); }));
    subscriptions_.push_back(QObject::connect(sources_.favorites.get(), &StateHolderBase::stateChanged, this, [this] { onFavorites(); }));
    subscriptions_.push_back(QObject::connect(sources_.watchLater.get(), &StateHolderBase::stateChanged, this, [this] { onWatchLater(); }));
    subscriptions_.push_back(
        QObject::connect(sources_.continueWatching.get(), &StateHolderBase::stateChanged, this, [this] { onContinueWatching(); }));
    subscriptions_.push_back(
        QObject::connect(sources_.categoryVisibility.get(), &StateHolderBase::stateChanged, this, [this] { onCategoryVisibility(); }));
    recompute();
}

template <class Traits>
ContentBrowserModel<Traits>::~ContentBrowserModel()
{
    // The handlers use members that are destroyed before the QObject base would drop its
    // connections, so they are cut here first.
    for (const QMetaObject::Connection& connection : subscriptions_) QObject::disconnect(connection);
}

template <class Traits>
void ContentBrowserModel<Traits>::close()
{
    // Disconnecting before the base closes keeps a later source change from publishing on a closed
    // model. Clearing the list leaves the destructor nothing to disconnect.
    for (const QMetaObject::Connection& connection : subscriptions_) QObject::disconnect(connection);
    subscriptions_.clear();
    Base::close();
}

template <class Traits>
void ContentBrowserModel<Traits>::readContent()
{
    const auto* loaded = sources_.content->state().template as<HomeContentLoaded>();
    // Any state but loaded counts as an empty catalogue. sourceList_ is built from sourceItems_,
    // so the two must be replaced together.
    sourceItems_ = loaded ? Traits::itemsOf(loaded->snapshot) : QList<Item>();
    sourceList_ = ItemList<Item>::of(sourceItems_);
}

template <class Traits>
void ContentBrowserModel<Traits>::readFavorites()
{
    const FavoritesState& state = sources_.favorites->state();
    const auto* loaded = state.template as<FavoritesLoaded>();
    // Favourites are kept twice: the set answers membership quickly, and the ordered list gives
    // the sequence in which they are shown.
    favoriteIds_ = loaded ? idsOfType(loaded->keys.toList(), Traits::contentType) : QSet<QString>();
    favoriteOrder_ = state.orderedIdsOf(Traits::contentType);
}

template <class Traits>
void ContentBrowserModel<Traits>::readWatchLater()
{
    const auto* loaded = sources_.watchLater->state().template as<WatchLaterLoaded>();
    watchLaterIds_ = loaded ? idsOfType(loaded->keys.toList(), Traits::contentType) : QSet<QString>();
}

template <class Traits>
std::vector<WatchProgress> ContentBrowserModel<Traits>::progressEntriesOfType() const
{
    std::vector<WatchProgress> entries;
    const auto* loaded = sources_.continueWatching->state().template as<ContinueWatchingLoaded>();
    if (!loaded) return entries;
    for (const WatchProgress& entry : loaded->items) {
        // The holder's order is kept, because deriveContinueWatching() lets the first entry of a
        // series win.
        if (entry.streamType == Traits::contentType) entries.push_back(entry);
    }
    return entries;
}

template <class Traits>
QSet<QString> ContentBrowserModel<Traits>::readHidden() const
{
    const auto* loaded = sources_.categoryVisibility->state().template as<CategoryVisibilityLoaded>();
    return loaded ? idsOfType(loaded->hiddenKeys.toList(), Traits::contentType) : QSet<QString>();
}

template <class Traits>
void ContentBrowserModel<Traits>::setFilter(ContentFilterType filter, std::optional<QString> categoryId)
{
    // The state is filled field by field, since copyWith() is used here to carry the filter and
    // the category over unchanged. The sort order has to be copied by hand or it would be lost.
    State next;
    next.filter = filter;
    next.selectedCategoryId = std::move(categoryId);
    auto [continueWatching, progress] = deriveContinueWatching();
    // Under the continue-watching filter the items are that very list, so it is moved into the
    // state only after this call has read it.
    next.items = itemsForFilter(filter, next.selectedCategoryId, continueWatching);
    next.continueWatchingItems = std::move(continueWatching);
    next.progressById = std::move(progress);
    next.hiddenCategoryIds = hiddenCategoryIds_;
    next.sortOrder = this->state().sortOrder;
    publish(std::move(next));
}

template <class Traits>
void ContentBrowserModel<Traits>::showContinueWatching()
{
    // The filter is published at once with the entries already known. The refresh runs detached,
    // and changed entries arrive later through onContinueWatching().
    setFilter(ContentFilterType::continueWatching);
    startDetached(sources_.continueWatching->refreshIfStale());
}

template <class Traits>
void ContentBrowserModel<Traits>::showFavorites()
{
    setFilter(ContentFilterType::favorites);
    startDetached(sources_.favorites->refreshIfStale());
}

template <class Traits>
void ContentBrowserModel<Traits>::showWatchLater()
{
    setFilter(ContentFilterType::watchLater);
    startDetached(sources_.watchLater->refreshIfStale());
}

template <class Traits>
void ContentBrowserModel<Traits>::setSortOrder(ContentSortOrder order)
{
    const auto& allowed = Traits::allowedSortOrders();
    // Refuses an order the type does not offer, such as rating for channels, and the current
    // order, which would sort again for nothing.
    if (std::find(allowed.begin(), allowed.end(), order) == allowed.end() || order == this->state().sortOrder) return;
    // recompute() takes the sort order from the current state, so the new order has to be in the
    // state before it runs. The sorted items follow with the second publish.
    publish(this->state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, order));
    sortedItems_ = sortItems(order);
    indexCategories();
    recompute();
}

template <class Traits>
QList<MediaCategory> ContentBrowserModel<Traits>::visibleCategories(const State& state, const QList<MediaCategory>& categories)
{
    // With nothing hidden the given list is returned as it is, which shares its data and copies no
    // category.
    if (state.hiddenCategoryIds.isEmpty()) return categories;
    QList<MediaCategory> visible;
    for (const MediaCategory& category : categories) {
        if (!state.hiddenCategoryIds.contains(category.id)) visible.append(category);
    }
    return visible;
}

template <class Traits>
void ContentBrowserModel<Traits>::recompute()
{
    const State& current = this->state();
    // Derived whatever the filter, because each state carries the continue-watching list and the
    // progress by item id beside the items shown.
    auto [continueWatching, progress] = deriveContinueWatching();
    publish(current.copyWith(itemsForFilter(current.filter, current.selectedCategoryId, continueWatching), hiddenCategoryIds_,
        std::move(continueWatching), std::move(progress)));
}

template <class Traits>
ItemList<typename Traits::Item> ContentBrowserModel<Traits>::itemsForFilter(
    ContentFilterType filter, const std::optional<QString>& categoryId, const ItemList<Item>& continueWatching)
{
    std::vector<const Item*> picked;
    switch (filter) {
    case ContentFilterType::continueWatching: return continueWatching;
    case ContentFilterType::all: {
        // With nothing hidden, the sorted list itself is the answer and no item is scanned.
        if (hiddenCategoryIds_.isEmpty()) return sortedItems_;
        // An item is hidden only when every category it is listed in is.
        std::vector<bool> hidden(static_cast<std::size_t>(categories_.codes.size()), false);
        // Hidden ids become one flag per category code, so the scan below tests small integers and
        // not strings. A hidden id that no item uses has no code and is skipped.
        for (const QString& id : hiddenCategoryIds_) {
            if (const auto code = categories_.codes.constFind(id); code != categories_.codes.constEnd()) hidden[static_cast<std::size_t>(*code)] = true;
        }
        const auto& items = sortedItems_.pointers();
        for (std::size_t i = 0; i < items.size(); ++i) {
            bool shown = false;
            // The codes from offsets[i] up to, but not including, offsets[i + 1] belong to item i,
            // and the first category that is not hidden ends the search. An item without
            // categories has no codes, so it is not picked once anything is hidden.
            for (int at = categories_.offsets[i]; at < categories_.offsets[i + 1] && !shown; ++at) {
                shown = !hidden[static_cast<std::size_t>(categories_.itemCodes[static_cast<std::size_t>(at)])];
            }
            if (shown) picked.push_back(items[i]);
        }
        break;
    }
    case ContentFilterType::favorites: {
        // In the favourites list's order, whatever the sort order; a
        // favourite missing from the catalogue is left out.
        QHash<QString, const Item*> byId;
        // Only favourites enter the lookup, which keeps it small. An item without an id cannot be
        // matched and is passed over.
        for (const Item* item : sortedItems_) {
            const QString* id = Traits::idOf(*item);
            if (id && favoriteIds_.contains(*id)) byId.insert(*id, item);
        }
        for (const QString& id : favoriteOrder_) {
            if (const auto it = byId.constFind(id); it != byId.constEnd()) picked.push_back(*it);
        }
        break;
    }
    case ContentFilterType::watchLater:
        // Unlike favourites, these follow the chosen sort order, because the walk goes over the
        // sorted list.
        for (const Item* item : sortedItems_) {
            const QString* id = Traits::idOf(*item);
            if (id && watchLaterIds_.contains(*id)) picked.push_back(item);
        }
        break;
    case ContentFilterType::category: {
        // With no category given, or one that no item is listed in, the result is empty and not
        // the whole catalogue.
        if (!categoryId) break;
        const auto code = categories_.codes.constFind(*categoryId);
        if (code == categories_.codes.constEnd()) break;
        const auto& items = sortedItems_.pointers();
        for (std::size_t i = 0; i < items.size(); ++i) {
            for (int at = categories_.offsets[i]; at < categories_.offsets[i + 1]; ++at) {
                if (categories_.itemCodes[static_cast<std::size_t>(at)] == *code) {
                    picked.push_back(items[i]);
                    // Leaves the inner loop at the first match, so an item that lists the category
                    // twice is picked once.
                    break;
                }
            }
        }
        break;
    }
    }
    // The picked entries are pointers taken from sortedItems_, not copies of the items, so the new
    // list is derived from that one.
    return sortedItems_.derive(std::move(picked));
}

template <class Traits>
void ContentBrowserModel<Traits>::indexCategories()
{
    // Stores the categories of all items in flat arrays. For a first item in "a" and a second in
    // "b" and "a", the codes are a = 0 and b = 1, itemCodes is 0, 1, 0 and offsets is 0, 1, 3, so
    // the second item owns positions 1 and 2. The extra last offset lets i + 1 be read for the
    // final item too. It has to be rebuilt whenever sortedItems_ changes.
    CategoryIndex index;
    const auto& items = sortedItems_.pointers();
    index.offsets.reserve(items.size() + 1);
    index.itemCodes.reserve(items.size());
    index.offsets.push_back(0);
    for (const Item* item : items) {
        Traits::forEachCategory(*item, [&index](const QString& id) {
            auto code = index.codes.constFind(id);
            // The size is read before the insertion, so codes run from 0 without gaps and can
            // index the flag vector in itemsForFilter().
            if (code == index.codes.constEnd()) code = index.codes.insert(id, static_cast<int>(index.codes.size()));
            index.itemCodes.push_back(*code);
        });
        index.offsets.push_back(static_cast<int>(index.itemCodes.size()));
    }
    categories_ = std::move(index);
}

template <class Traits>
const QHash<QString, const typename Traits::Item*>& ContentBrowserModel<Traits>::itemsById()
{
    // The map is reused while sortedItems_ is still the list it was built from; a new sort or
    // catalogue makes it stale. The flag covers the first call, when no list has been remembered
    // yet.
    if (itemsByIdBuilt_ && itemsByIdOf_.isSameList(sortedItems_)) return itemsById_;
    itemsById_.clear();
    itemsById_.reserve(sortedItems_.size());
    for (const Item* item : sortedItems_) {
        if (const QString* id = Traits::idOf(*item)) itemsById_.insert(*id, item);
    }
    itemsByIdOf_ = sortedItems_;
    itemsByIdBuilt_ = true;
    return itemsById_;
}

template <class Traits>
std::pair<ItemList<typename Traits::Item>, QHash<QString, WatchProgress>> ContentBrowserModel<Traits>::deriveContinueWatching()
{
    std::vector<const Item*> items;
    QHash<QString, WatchProgress> progress;
    // Without entries the id map is not needed, so it is not built.
    if (progressEntries_.empty()) return {sortedItems_.derive({}), progress};
    const QHash<QString, const Item*>& byId = itemsById();
    QSet<QString> claimed;
    for (const WatchProgress& entry : progressEntries_) {
        // Episodes share the id of their series, so a series gets one tile however many episodes
        // were watched. With entries for episodes 71 and then 70 of series 7, the first claims "7"
        // and the second is skipped. An entry without a series goes by its own stream id.
        const QString key = entry.seriesId.value_or(entry.streamId);
        // Claimed before anything else: an older entry of the same series is
        // never used, even when the newest one is dropped below.
        if (claimed.contains(key)) continue;
        claimed.insert(key);
        const auto it = byId.constFind(key);
        // An entry whose item is not in the catalogue has nothing to show and is dropped.
        if (it == byId.constEnd()) continue;
        // A finished entry stays only while there is a next episode to go on with.
        if (isFinished(entry) && !Traits::hasNextEpisode(**it, entry)) continue;
        items.push_back(*it);
        progress.insert(key, entry);
    }
    return {sortedItems_.derive(std::move(items)), progress};
}

template <class Traits>
ItemList<typename Traits::Item> ContentBrowserModel<Traits>::sortItems(ContentSortOrder order) const
{
    if (order == ContentSortOrder::panel) return sourceList_;
    // A type without the key keeps the provider's order, and no entries are built for it.
    if (order == ContentSortOrder::rating && !Traits::hasRating) return sourceList_;
    if (order == ContentSortOrder::recentlyAdded && !Traits::hasAdded) return sourceList_;

    const std::vector<const Item*>& source = sourceList_.pointers();
    // Keys are worked out once per item before sorting. Folding names inside the comparison would
    // repeat that work many times for the same item.
    std::vector<SortEntry> entries;
    entries.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        SortEntry entry{static_cast<qsizetype>(i), {}, std::nullopt, std::nullopt};
        switch (order) {
        case ContentSortOrder::nameAscending:
        case ContentSortOrder::nameDescending: entry.name = foldSearchText(Traits::nameOf(*source[i])); break;
        case ContentSortOrder::rating: entry.rating = Traits::ratingOf(*source[i]); break;
        case ContentSortOrder::recentlyAdded: entry.added = Traits::addedOf(*source[i]); break;
        case ContentSortOrder::panel: break;
        }
        entries.push_back(std::move(entry));
    }
    const auto compare = [order](const SortEntry& a, const SortEntry& b) {
        int result = 0;
        switch (order) {
        case ContentSortOrder::nameAscending: result = QStringView(a.name).compare(QStringView(b.name)); break;
        // Swapping the operands reverses only the names. Equal names still fall through to the
        // position test and keep the provider's order, which reversing the finished list would
        // turn round.
        case ContentSortOrder::nameDescending: result = QStringView(b.name).compare(QStringView(a.name)); break;
        case ContentSortOrder::rating: result = compareDescendingAbsentLast(a.rating, b.rating); break;
        case ContentSortOrder::recentlyAdded: result = compareDescendingAbsentLast(a.added, b.added); break;
        case ContentSortOrder::panel: break;
        }
        // Ties, and items without the key, keep the provider's order.
        if (result != 0) return result < 0;
        // Positions are unique, so no two entries compare equal and std::sort, which is not stable
        // by itself, gives the same result each time.
        return a.position < b.position;
    };
    std::sort(entries.begin(), entries.end(), compare);
    std::vector<const Item*> sorted;
    sorted.reserve(entries.size());
    for (const SortEntry& entry : entries) sorted.push_back(source[static_cast<std::size_t>(entry.position)]);
    return sourceList_.derive(std::move(sorted));
}

template <class Traits>
void ContentBrowserModel<Traits>::onContent()
{
    const auto* loaded = sources_.content->state().template as<HomeContentLoaded>();
    // isSharedWith() below compares storage, not contents, so it costs the same for a large
    // catalogue. An equal list in new storage counts as a new one and is processed again.
    const QList<Item> next = loaded ? Traits::itemsOf(loaded->snapshot) : QList<Item>();
    // A state carrying the same list (the refreshing flag, an outcome)
    // changes nothing here.
    if (next.isSharedWith(sourceItems_)) return;
    // Each step feeds the next. Sorting without rebuilding the category index would leave its
    // offsets matched to the previous order.
    sourceItems_ = next;
    sourceList_ = ItemList<Item>::of(sourceItems_);
    sortedItems_ = sortItems(this->state().sortOrder);
    indexCategories();
    recompute();
}

template <class Traits>
void ContentBrowserModel<Traits>::onFavorites()
{
    readFavorites();
    recompute();
}

template <class Traits>
void ContentBrowserModel<Traits>::onWatchLater()
{
    readWatchLater();
    recompute();
}

template <class Traits>
void ContentBrowserModel<Traits>::onContinueWatching()
{
    std::vector<WatchProgress> entries = progressEntriesOfType();
    // A change that leaves this type's entries alone, such as progress on a movie for the channel
    // model, publishes nothing.
    if (entries == progressEntries_) return;
    progressEntries_ = std::move(entries);
    auto [continueWatching, progress] = deriveContinueWatching();
    const State& current = this->state();
    // The items are replaced only while the continue-watching filter is on. Under other filters
    // nullopt keeps the current items, and only the separate list and the progress change.
    const bool showsThem = current.filter == ContentFilterType::continueWatching;
    publish(current.copyWith(showsThem ? std::optional<ItemList<Item>>(continueWatching) : std::nullopt, std::nullopt, continueWatching,
        std::move(progress)));
}

template <class Traits>
void ContentBrowserModel<Traits>::onCategoryVisibility()
{
    // Updated first, because both setFilter() and recompute() build the next state from this
    // member.
    hiddenCategoryIds_ = readHidden();
    const State& current = this->state();
    // When the category on screen becomes hidden, visibleCategories() stops offering it, so the
    // model goes back to the full list. setFilter() publishes by itself, hence the return without
    // recompute().
    if (current.filter == ContentFilterType::category && current.selectedCategoryId && hiddenCategoryIds_.contains(*current.selectedCategoryId)) {
        setFilter(ContentFilterType::all);
        return;
    }
    recompute();
}

// The member templates are defined in this source file, so each traits type has to be instantiated
// here. A new one without such a line would fail to link.
template class ContentBrowserModel<MovieBrowsing>;
template class ContentBrowserModel<SeriesBrowsing>;
template class ContentBrowserModel<LiveBrowsing>;

MovieBrowserModel& ContentBrowserScope::movies()
{
    // Created on the first request, so a type nobody opens sorts and indexes nothing. Later calls
    // return the same model, also after close().
    if (!movies_) movies_ = std::make_unique<MovieBrowserModel>(sources_);
    return *movies_;
}

SeriesBrowserModel& ContentBrowserScope::series()
{
    if (!series_) series_ = std::make_unique<SeriesBrowserModel>(sources_);
    return *series_;
}

LiveBrowserModel& ContentBrowserScope::live()
{
    if (!live_) live_ = std::make_unique<LiveBrowserModel>(sources_);
    return *live_;
}

void ContentBrowserScope::close()
{
    // A model that was never requested does not exist, so each pointer is tested first.
    if (movies_) movies_->close();
    if (series_) series_->close();
    if (live_) live_->close();
}

} // namespace tavelin
