#pragma once

#include "app/browse/content/item_list.h"
#include "app/browse/home/home_content_state.h"
#include "app/catalog/lists/category_visibility_controller.h"
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/stream_list_controllers.h"
#include "app/content/records/catalog_snapshot.h"
#include "app/core/state_holder.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// Which items a content tab shows.
enum class ContentFilterType { continueWatching, all, favorites, watchLater, category };

// How a content tab orders its items; each order has a label key.
enum class ContentSortOrder { panel, nameAscending, nameDescending, rating, recentlyAdded };

QString labelKey(ContentSortOrder order);

// What one content tab shows. Compared field by field, lists element by element.
template <class Item>
struct ContentBrowserState {
    ContentFilterType filter = ContentFilterType::all;
    // Set only with the filter `category`.
    std::optional<QString> selectedCategoryId;
    // The visible items.
    ItemList<Item> items;
    // The continue-watching items, whatever the filter.
    ItemList<Item> continueWatchingItems;
    // The progress entry chosen for each continue-watching item, by item id.
    QHash<QString, WatchProgress> progressById;
    // Hidden categories of the tab's content type.
    QSet<QString> hiddenCategoryIds;
    ContentSortOrder sortOrder = ContentSortOrder::panel;

    ContentBrowserState copyWith(std::optional<ItemList<Item>> items = std::nullopt, std::optional<QSet<QString>> hiddenCategoryIds = std::nullopt,
        std::optional<ItemList<Item>> continueWatchingItems = std::nullopt, std::optional<QHash<QString, WatchProgress>> progressById = std::nullopt,
        std::optional<ContentSortOrder> sortOrder = std::nullopt) const
    {
        ContentBrowserState next = *this;
        if (items) next.items = std::move(*items);
        if (hiddenCategoryIds) next.hiddenCategoryIds = std::move(*hiddenCategoryIds);
        if (continueWatchingItems) next.continueWatchingItems = std::move(*continueWatchingItems);
        if (progressById) next.progressById = std::move(*progressById);
        if (sortOrder) next.sortOrder = *sortOrder;
        return next;
    }

    bool operator==(const ContentBrowserState&) const = default;
};

// How each content kind is read: its list of the snapshot, its id, name,
// rating, added time and categories.
struct MovieBrowsing {
    using Item = Movie;
    static constexpr StreamType contentType = StreamType::movie;
    static constexpr bool hasRating = true;
    static constexpr bool hasAdded = true;
    static const std::vector<ContentSortOrder>& allowedSortOrders();
    static QList<Movie> itemsOf(const CatalogSnapshot& snapshot) { return snapshot.movies; }
    static const QString* idOf(const Movie& movie) { return &movie.streamId; }
    static const QString& nameOf(const Movie& movie) { return movie.name; }
    static std::optional<double> ratingOf(const Movie& movie);
    static std::optional<std::int64_t> addedOf(const Movie& movie);
    template <class F>
    static void forEachCategory(const Movie& movie, F visit) { visit(movie.categoryId); }
    static bool hasNextEpisode(const Movie&, const WatchProgress&) { return false; }
};

struct SeriesBrowsing {
    using Item = Series;
    static constexpr StreamType contentType = StreamType::series;
    static constexpr bool hasRating = true;
    static constexpr bool hasAdded = true;
    static const std::vector<ContentSortOrder>& allowedSortOrders();
    static QList<Series> itemsOf(const CatalogSnapshot& snapshot) { return snapshot.series; }
    static const QString* idOf(const Series& series) { return &series.seriesId; }
    static const QString& nameOf(const Series& series) { return series.name; }
    static std::optional<double> ratingOf(const Series& series);
    static std::optional<std::int64_t> addedOf(const Series& series);
    template <class F>
    static void forEachCategory(const Series& series, F visit) { visit(series.categoryId); }
    // A finished episode keeps its series in continue watching only when
    // the loaded episodes go on after it.
    static bool hasNextEpisode(const Series& series, const WatchProgress& entry);
};

struct LiveBrowsing {
    using Item = LiveStream;
    static constexpr StreamType contentType = StreamType::live;
    static constexpr bool hasRating = false;
    static constexpr bool hasAdded = false;
    static const std::vector<ContentSortOrder>& allowedSortOrders();
    static QList<LiveStream> itemsOf(const CatalogSnapshot& snapshot) { return snapshot.liveStreams; }
    // A channel without a stream id has none: it is never on a user list.
    static const QString* idOf(const LiveStream& channel) { return channel.streamId ? &*channel.streamId : nullptr; }
    static const QString& nameOf(const LiveStream& channel);
    static std::optional<double> ratingOf(const LiveStream&) { return std::nullopt; }
    static std::optional<std::int64_t> addedOf(const LiveStream&) { return std::nullopt; }
    // A channel listed in several groups belongs to each of them.
    template <class F>
    static void forEachCategory(const LiveStream& channel, F visit)
    {
        if (channel.categoryIds.isEmpty()) {
            visit(channel.categoryId);
            return;
        }
        for (const QString& id : channel.categoryIds) visit(id);
    }
    static bool hasNextEpisode(const LiveStream&, const WatchProgress&) { return false; }
};

// What a content tab follows: the home content and the four user lists.
struct ContentBrowserSources {
    std::shared_ptr<StateHolder<HomeContentState>> content;
    std::shared_ptr<FavoritesController> favorites;
    std::shared_ptr<WatchLaterController> watchLater;
    std::shared_ptr<ContinueWatchingController> continueWatching;
    std::shared_ptr<CategoryVisibilityController> categoryVisibility;
};

// The state holder of one content tab: the catalogue of one kind, filtered
// (all, a category, favourites, watch later, continue watching) and sorted,
// with the continue-watching items and the hidden categories. It follows
// five sources, the home content and the four user lists, and recomputes
// whenever one of them changes. Sorting happens once per change of the
// items or of the order; filters work on the sorted list.
template <class Traits>
class ContentBrowserModel : public StateHolder<ContentBrowserState<typename Traits::Item>> {
public:
    using Item = typename Traits::Item;
    using State = ContentBrowserState<Item>;

    using Sources = ContentBrowserSources;

    explicit ContentBrowserModel(Sources sources, QObject* parent = nullptr);
    ~ContentBrowserModel() override;

    static const std::vector<ContentSortOrder>& allowedSortOrders() { return Traits::allowedSortOrders(); }

    void setFilter(ContentFilterType filter, std::optional<QString> categoryId = std::nullopt);
    void selectCategory(const QString& categoryId) { setFilter(ContentFilterType::category, categoryId); }
    void showAll() { setFilter(ContentFilterType::all); }
    void showContinueWatching();
    void showFavorites();
    void showWatchLater();
    // Ignored unless allowed for the kind and different from the current order.
    void setSortOrder(ContentSortOrder order);
    // The categories not hidden in the state; the list itself when none is.
    static QList<MediaCategory> visibleCategories(const State& state, const QList<MediaCategory>& categories);

    void close() override;

private:
    using Base = StateHolder<State>;

    void publish(State next) { emitIfOpen<State>(*this, std::move(next)); }
    void recompute();
    ItemList<Item> itemsForFilter(ContentFilterType filter, const std::optional<QString>& categoryId, const ItemList<Item>& continueWatching);
    std::pair<ItemList<Item>, QHash<QString, WatchProgress>> deriveContinueWatching();
    ItemList<Item> sortItems(ContentSortOrder order) const;
    const QHash<QString, const Item*>& itemsById();
    // The categories of the sorted items as small numbers, in item order, so
    // a category switch scans one compact array instead of every item.
    struct CategoryIndex {
        QHash<QString, int> codes;
        std::vector<int> offsets;
        std::vector<int> itemCodes;
    };
    void indexCategories();

    void readContent();
    void readFavorites();
    void readWatchLater();
    std::vector<WatchProgress> progressEntriesOfType() const;
    QSet<QString> readHidden() const;

    void onContent();
    void onFavorites();
    void onWatchLater();
    void onContinueWatching();
    void onCategoryVisibility();

    Sources sources_;
    QList<Item> sourceItems_;
    ItemList<Item> sourceList_;
    ItemList<Item> sortedItems_;
    QSet<QString> favoriteIds_;
    QStringList favoriteOrder_;
    QSet<QString> watchLaterIds_;
    std::vector<WatchProgress> progressEntries_;
    QSet<QString> hiddenCategoryIds_;
    // Over sortedItems_, rebuilt only when that is another list.
    QHash<QString, const Item*> itemsById_;
    ItemList<Item> itemsByIdOf_;
    bool itemsByIdBuilt_ = false;
    CategoryIndex categories_;
    std::vector<QMetaObject::Connection> subscriptions_;
};

extern template class ContentBrowserModel<MovieBrowsing>;
extern template class ContentBrowserModel<SeriesBrowsing>;
extern template class ContentBrowserModel<LiveBrowsing>;

using MovieBrowserModel = ContentBrowserModel<MovieBrowsing>;
using SeriesBrowserModel = ContentBrowserModel<SeriesBrowsing>;
using LiveBrowserModel = ContentBrowserModel<LiveBrowsing>;

// Sits above the home shell and gives it the three browser models, each
// made on its first read and closed with the scope.
class ContentBrowserScope {
public:
    explicit ContentBrowserScope(ContentBrowserSources sources) : sources_(std::move(sources)) {}
    ~ContentBrowserScope() { close(); }
    ContentBrowserScope(const ContentBrowserScope&) = delete;
    ContentBrowserScope& operator=(const ContentBrowserScope&) = delete;

    MovieBrowserModel& movies();
    SeriesBrowserModel& series();
    LiveBrowserModel& live();
    void close();

private:
    ContentBrowserSources sources_;
    std::unique_ptr<MovieBrowserModel> movies_;
    std::unique_ptr<SeriesBrowserModel> series_;
    std::unique_ptr<LiveBrowserModel> live_;
};

} // namespace tavelin
