/*
 * Checks how the movie, series and live browser models turn their sources into the state a page
 * shows. A test publishes a catalogue through BrowserSources, builds a model on those sources,
 * then either calls the model or publishes hidden categories, progress, favourites or watch-later
 * keys, and reads state() straight afterwards. The catalogue goes first, so the model already has
 * items when it is built; later changes reach it through the same sources until close(). What is
 * listed depends on the filter, the sort order and these sources together.
 */
#include "app/browse/content/content_browser_model.h"
#include "app/browse/content/fold_search_text.h"

#include "tests/browse/browse_fixtures.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::BrowserSources;
using testing::channel;
using testing::episode;
using testing::movie;
using testing::namesOf;
using testing::progress;
using testing::series;

TEST(ContentBrowserModelTest, EachSortOrderIsStableWithMissingKeysLast)
{
    BrowserSources sources;
    CatalogSnapshot snapshot;
    // The last two arguments are the rating and the time added. Cello and Ärger tie at 3000, Cello
    // and cay tie at 7.5, and 0 or -5 stands for a missing key, so each order has both ties and
    // gaps to place.
    snapshot.movies = {
        movie(QStringLiteral("1"), QStringLiteral("Cello"), QStringLiteral("1"), 7.5, 3000),
        movie(QStringLiteral("2"), QStringLiteral("Çay"), QStringLiteral("1"), 0, 0),
        movie(QStringLiteral("3"), QStringLiteral("Cat"), QStringLiteral("1"), 9, 1000),
        movie(QStringLiteral("4"), QStringLiteral("cay"), QStringLiteral("1"), 7.5, -5),
        movie(QStringLiteral("5"), QStringLiteral("Ärger"), QStringLiteral("1"), 0, 3000),
    };
    sources.showCatalogue(snapshot);
    MovieBrowserModel model(sources.sources());
    EXPECT_EQ(model.state().sortOrder, ContentSortOrder::recentlyAdded) << "the first allowed order";

    const struct {
        ContentSortOrder order;
        QStringList names;
    } cases[] = {
        // Equal times keep the provider's order; 0 and before the epoch count as none.
        {ContentSortOrder::recentlyAdded, {"Cello", "Ärger", "Cat", "Çay", "cay"}},
        {ContentSortOrder::panel, {"Cello", "Çay", "Cat", "cay", "Ärger"}},
        // Folded before comparing: Çay between Cat and Cello; Çay and cay tie.
        {ContentSortOrder::nameAscending, {"Ärger", "Cat", "Çay", "cay", "Cello"}},
        {ContentSortOrder::nameDescending, {"Cello", "Çay", "cay", "Cat", "Ärger"}},
        {ContentSortOrder::rating, {"Cat", "Cello", "cay", "Çay", "Ärger"}},
    };
    // The first case repeats the order the model starts with, so it checks the list built at
    // construction. The panel case after it needs the provider's order back, so sorting must not
    // lose that order. Descending names are not the ascending list reversed: Çay stays ahead of
    // cay in both.
    for (const auto& c : cases) {
        SCOPED_TRACE(labelKey(c.order).toStdString());
        model.setSortOrder(c.order);
        EXPECT_EQ(model.state().sortOrder, c.order);
        EXPECT_EQ(namesOf(model.state().items), c.names);
    }
    EXPECT_EQ(labelKey(ContentSortOrder::rating), QStringLiteral("sort_rating"));
}

// Enough items that the sort is no insertion sort: ties keep the
// provider's order however many there are.
TEST(ContentBrowserModelTest, TiesKeepTheProvidersOrderInLongLists)
{
    BrowserSources sources;
    CatalogSnapshot snapshot;
    // Dune, dune and DÜNE all fold to the same key, so 180 of the 240 movies tie by name and the
    // other 60 tie as Alien.
    const QStringList names = {QStringLiteral("Dune"), QStringLiteral("dune"), QStringLiteral("Alien"), QStringLiteral("DÜNE")};
    for (int i = 0; i < 240; ++i) {
        // The id is the position in the provider's list, which lets the check below read the
        // original order from it. Ratings cycle through 0, 2.5 and 5, 80 movies each, and times
        // through five values, 48 movies each; the 80 without a rating must keep their order as
        // well.
        snapshot.movies.append(movie(QString::number(i), names[i % names.size()], QStringLiteral("1"), (i % 3) * 2.5, 1000 + (i % 5) * 60));
    }
    sources.showCatalogue(snapshot);
    MovieBrowserModel model(sources.sources());
    // The panel order is left out because it compares no key and so has no ties.
    for (const ContentSortOrder order :
        {ContentSortOrder::recentlyAdded, ContentSortOrder::nameAscending, ContentSortOrder::nameDescending, ContentSortOrder::rating}) {
        SCOPED_TRACE(labelKey(order).toStdString());
        model.setSortOrder(order);
        const auto& items = model.state().items;
        // Stops the test on a wrong count; with an empty list the loop below would pass without
        // checking anything.
        ASSERT_EQ(items.size(), 240);
        // Gives two movies the same text exactly when the order should treat them as tied. Names
        // must be folded here too, or Dune and dune would look different and their tie would go
        // unchecked.
        const auto keyOf = [order](const Movie& item) -> QString {
            switch (order) {
            case ContentSortOrder::rating: return QString::number(item.rating);
            case ContentSortOrder::recentlyAdded: return QString::number(item.added.millisecondsSinceEpoch());
            default: return foldSearchText(item.name);
            }
        };
        // Comparing neighbours is enough, because equal keys stand together in a sorted list.
        // Pairs with different keys are skipped: whether those are in the right order is the job
        // of the test above.
        for (qsizetype i = 1; i < items.size(); ++i) {
            if (keyOf(items[i - 1]) != keyOf(items[i])) continue;
            EXPECT_LT(items[i - 1].streamId.toInt(), items[i].streamId.toInt()) << "tie at " << i;
        }
    }
}

// A new order reaches every filter: a category's list and the list without
// the hidden categories are sorted too.
TEST(ContentBrowserModelTest, ASortChangeReordersACategoryAndTheListWithoutHiddenOnes)
{
    BrowserSources sources;
    CatalogSnapshot snapshot;
    snapshot.movies = {
        movie(QStringLiteral("1"), QStringLiteral("Zulu"), QStringLiteral("1")),
        movie(QStringLiteral("2"), QStringLiteral("Mike"), QStringLiteral("2")),
        movie(QStringLiteral("3"), QStringLiteral("Alpha"), QStringLiteral("1")),
        movie(QStringLiteral("4"), QStringLiteral("Kilo"), QStringLiteral("1")),
    };
    sources.showCatalogue(snapshot);
    MovieBrowserModel model(sources.sources());
    // Starting from the provider's order makes the later switch to names a real change, since
    // setting the current order again does nothing.
    model.setSortOrder(ContentSortOrder::panel);
    // A hidden key is the content type and the category id, so this hides category 2 and with it
    // Mike, its only movie.
    sources.hideCategories({QStringLiteral("movie:2")});
    EXPECT_EQ(namesOf(model.state().items), (QStringList{"Zulu", "Alpha", "Kilo"}));
    model.setSortOrder(ContentSortOrder::nameAscending);
    EXPECT_EQ(namesOf(model.state().items), (QStringList{"Alpha", "Kilo", "Zulu"}));

    model.setSortOrder(ContentSortOrder::panel);
    // Category 1 holds the same three movies as the list without hidden ones, but they now come
    // through the category filter. Descending gives Zulu, Kilo, Alpha, which differs from both the
    // provider's order and the ascending one, so a list left unsorted would show.
    model.selectCategory(QStringLiteral("1"));
    EXPECT_EQ(namesOf(model.state().items), (QStringList{"Zulu", "Alpha", "Kilo"}));
    model.setSortOrder(ContentSortOrder::nameDescending);
    EXPECT_EQ(namesOf(model.state().items), (QStringList{"Zulu", "Kilo", "Alpha"}));
}

TEST(ContentBrowserModelTest, ASortChangePublishesTheOrderThenTheSortedItems)
{
    BrowserSources sources;
    CatalogSnapshot snapshot;
    snapshot.liveStreams = {channel(QStringLiteral("1"), QStringLiteral("Zeta")), channel(QStringLiteral("2"), QStringLiteral("Alpha"))};
    sources.showCatalogue(snapshot);
    LiveBrowserModel model(sources.sources());
    std::vector<LiveBrowserModel::State> states;
    // Connected after construction, so only what the calls below publish is recorded. Each state
    // is copied at the moment of its signal; reading the model at the end would show the last one
    // alone.
    QObject::connect(&model, &StateHolderBase::stateChanged, [&] { states.push_back(model.state()); });

    model.setSortOrder(ContentSortOrder::rating);
    model.setSortOrder(ContentSortOrder::recentlyAdded);
    model.setSortOrder(ContentSortOrder::panel);
    EXPECT_TRUE(states.empty()) << "orders the live model does not offer, and the current one, are ignored";

    model.setSortOrder(ContentSortOrder::nameAscending);
    // One change publishes twice: first the new order with the items still as they were, then the
    // sorted items. An observer must therefore not assume that the items already match sortOrder.
    // The assertion stops the test before the indexing below if a state is missing.
    ASSERT_EQ(states.size(), 2U);
    EXPECT_EQ(states[0].sortOrder, ContentSortOrder::nameAscending);
    EXPECT_EQ(namesOf(states[0].items), (QStringList{"Zeta", "Alpha"}));
    EXPECT_EQ(namesOf(states[1].items), (QStringList{"Alpha", "Zeta"}));
}

TEST(ContentBrowserModelTest, HiddenCategoriesAffectOnlyTheAllFilter)
{
    BrowserSources sources;
    CatalogSnapshot snapshot;
    // Both belongs to categories 1 and 2, Five only to 5. A channel leaves the full list only when
    // all of its categories are hidden.
    snapshot.liveStreams = {
        channel(QStringLiteral("1"), QStringLiteral("Both"), QStringLiteral("1"), {QStringLiteral("1"), QStringLiteral("2")}),
        channel(QStringLiteral("2"), QStringLiteral("Five"), QStringLiteral("5")),
    };
    sources.showCatalogue(snapshot);
    LiveBrowserModel model(sources.sources());

    sources.hideCategories({QStringLiteral("live:1")});
    EXPECT_EQ(namesOf(model.state().items), (QStringList{"Both", "Five"})) << "one of its two groups is still shown";
    // The state holds bare ids of the model's own content type, without the live prefix.
    EXPECT_EQ(model.state().hiddenCategoryIds, QSet<QString>{QStringLiteral("1")});
    // Each call replaces the whole hidden set. Now both groups of the first channel are hidden,
    // while movie:5 must not touch the live category with the same id.
    sources.hideCategories({QStringLiteral("live:1"), QStringLiteral("live:2"), QStringLiteral("movie:5")});
    EXPECT_EQ(namesOf(model.state().items), QStringList{"Five"}) << "hidden keys of another content type do not count";

    model.selectCategory(QStringLiteral("2"));
    EXPECT_EQ(namesOf(model.state().items), QStringList{"Both"}) << "a category lists its items whatever is hidden";

    model.selectCategory(QStringLiteral("5"));
    sources.hideCategories({QStringLiteral("live:1")});
    EXPECT_EQ(model.state().filter, ContentFilterType::category) << "hiding another category keeps the filter";
    // Hiding the selected category drops the selection and returns to the full list. Both is back
    // because live:1 and live:2 are no longer in the set.
    sources.hideCategories({QStringLiteral("live:5")});
    EXPECT_EQ(model.state().filter, ContentFilterType::all);
    EXPECT_FALSE(model.state().selectedCategoryId.has_value());
    EXPECT_EQ(namesOf(model.state().items), QStringList{"Both"});

    // With only 5 hidden in the state, One is what remains of the two categories passed in.
    const QList<MediaCategory> categories{{QStringLiteral("1"), QStringLiteral("One")}, {QStringLiteral("5"), QStringLiteral("Five")}};
    EXPECT_EQ(LiveBrowserModel::visibleCategories(model.state(), categories), (QList<MediaCategory>{{QStringLiteral("1"), QStringLiteral("One")}}));
}

TEST(ContentBrowserModelTest, ContinueWatchingDropsFinishedEntries)
{
    BrowserSources sources;
    CatalogSnapshot snapshot;
    snapshot.movies = {movie(QStringLiteral("1"), QStringLiteral("At 95")), movie(QStringLiteral("2"), QStringLiteral("At 94.9")),
        movie(QStringLiteral("3"), QStringLiteral("No total")), movie(QStringLiteral("4"), QStringLiteral("Zero total"))};
    sources.showCatalogue(snapshot);
    MovieBrowserModel model(sources.sources());
    // Movie 1 is finished at 950 of 1000, movie 2 just short of it at 949. Without a usable total
    // nothing can count as finished, so movies 3 and 4 stay. Id 99 is not in the catalogue, and
    // the series entry with id 1 must not bring movie 1 back.
    sources.showProgress({
        progress(QStringLiteral("1"), StreamType::movie, 950, 1000),
        progress(QStringLiteral("2"), StreamType::movie, 949, 1000),
        progress(QStringLiteral("3"), StreamType::movie, 5000, std::nullopt),
        progress(QStringLiteral("4"), StreamType::movie, 5000, 0),
        progress(QStringLiteral("99"), StreamType::movie, 10, 100),
        progress(QStringLiteral("1"), StreamType::series, 10, 100),
    });
    EXPECT_EQ(namesOf(model.state().continueWatchingItems), (QStringList{"At 94.9", "No total", "Zero total"}));
    // Here duration is the position reached, 949, and not the total of 1000.
    EXPECT_EQ(model.state().progressById.value(QStringLiteral("2")).duration, 949);
    // A finished entry is missing from the progress map too, not just from the list.
    EXPECT_FALSE(model.state().progressById.contains(QStringLiteral("1")));
    EXPECT_EQ(model.state().filter, ContentFilterType::all);
    EXPECT_EQ(model.state().items.size(), 4) << "other filters keep their items";

    // Progress alone changed only continueWatchingItems; choosing this filter makes the same list
    // the visible items.
    model.showContinueWatching();
    EXPECT_EQ(namesOf(model.state().items), (QStringList{"At 94.9", "No total", "Zero total"}));
}

TEST(ContentBrowserModelTest, AFinishedEpisodeKeepsItsSeriesOnlyWithALaterEpisode)
{
    BrowserSources sources;
    Series withNext = series(QStringLiteral("10"), QStringLiteral("With next"));
    // Episode e2 follows e1 in season 1, so finishing e1 still leaves something to watch.
    withNext.seasonEpisodes.insertOrAssign(1, {episode(QStringLiteral("e1"), 1, 1), episode(QStringLiteral("e2"), 1, 2)});
    Series lastWatched = series(QStringLiteral("20"), QStringLiteral("Last watched"));
    lastWatched.seasonEpisodes.insertOrAssign(1, {episode(QStringLiteral("f1"), 1, 1)});
    CatalogSnapshot snapshot;
    snapshot.series = {withNext, lastWatched};
    sources.showCatalogue(snapshot);
    SeriesBrowserModel model(sources.sources());

    // The last argument names the series an episode belongs to. At 96 and 99 of 100, both e1 and
    // f1 are past the 95 % limit, so only the presence of a later episode tells the two series
    // apart.
    sources.showProgress({
        progress(QStringLiteral("e1"), StreamType::series, 96, 100, QStringLiteral("10")),
        // The newest entry of series 20 is finished with nothing after it:
        // the older, unfinished one is not used instead.
        progress(QStringLiteral("f1"), StreamType::series, 99, 100, QStringLiteral("20")),
        progress(QStringLiteral("f0"), StreamType::series, 10, 100, QStringLiteral("20")),
    });
    EXPECT_EQ(namesOf(model.state().continueWatchingItems), QStringList{"With next"});
    // The map is keyed by the series id, yet the entry remains that of the finished e1; it is not
    // moved on to e2.
    EXPECT_EQ(model.state().progressById.value(QStringLiteral("10")).streamId, QStringLiteral("e1"));
}

TEST(ContentBrowserModelTest, UserListFiltersFollowTheirLists)
{
    BrowserSources sources;
    CatalogSnapshot snapshot;
    // The channel without an id cannot be matched by a key, so it can appear under a category or
    // in the full list but not in the user's lists.
    snapshot.liveStreams = {channel(QStringLiteral("1"), QStringLiteral("One")), channel(std::nullopt, QStringLiteral("No id")),
        channel(QStringLiteral("3"), QStringLiteral("Three"))};
    sources.showCatalogue(snapshot);
    LiveBrowserModel model(sources.sources());

    // Stored favourites newest first; one toggled on since the load goes
    // first; one no longer in the catalogue is left out.
    FavoritesLoaded favorites;
    favorites.items = {FavoriteItem{{QStringLiteral("f1"), {}, QStringLiteral("acc-1"), QStringLiteral("1"), StreamType::live,
                           Instant::fromUtcFields(2026, 1, 1, 10).value()}},
        FavoriteItem{{QStringLiteral("f2"), {}, QStringLiteral("acc-1"), QStringLiteral("gone"), StreamType::live,
            Instant::fromUtcFields(2026, 1, 1, 11).value()}}};
    favorites.keys = FavoritesLoaded::keysOf(favorites.items);
    // A key without a stored row stands for the recent toggle. The row for the missing channel is
    // the newest, at 11, and still leaves no gap between Three and One.
    favorites.keys.insert(QStringLiteral("live:3"));
    sources.showFavorites(favorites);
    model.showFavorites();
    EXPECT_EQ(namesOf(model.state().items), (QStringList{"Three", "One"}));

    // Keys carry the content type, so movie:1 must not bring in the live channel with id 1.
    sources.showWatchLater({QStringLiteral("live:3"), QStringLiteral("movie:1")});
    model.showWatchLater();
    EXPECT_EQ(namesOf(model.state().items), QStringList{"Three"});

    model.showAll();
    EXPECT_EQ(namesOf(model.state().items), (QStringList{"One", "No id", "Three"})) << "a channel without an id is still listed";
    model.selectCategory(QStringLiteral("1"));
    EXPECT_EQ(model.state().items.size(), 3);
}

TEST(ContentBrowserModelTest, AContentStateWithTheSameListsChangesNothing)
{
    BrowserSources sources;
    CatalogSnapshot snapshot;
    snapshot.movies = {movie(QStringLiteral("1"), QStringLiteral("One"))};
    sources.showCatalogue(snapshot);
    MovieBrowserModel model(sources.sources());
    int published = 0;
    QObject::connect(&model, &StateHolderBase::stateChanged, [&] { ++published; });

    // The manual refresh's state carries the very same lists.
    sources.content->emitState(HomeContentState::loaded(testing::account(QStringLiteral("acc-1")), snapshot, true));
    EXPECT_EQ(published, 0);

    // The copy gets its own list when it is appended to, so snapshot keeps its single movie for
    // the last step.
    CatalogSnapshot changed = snapshot;
    changed.movies.append(movie(QStringLiteral("2"), QStringLiteral("Two")));
    sources.showCatalogue(changed);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(model.state().items.size(), 2);

    // Loading carries no catalogue, so the items are cleared. That also prepares the last check:
    // from an empty list, a closed model that still listened would show the one movie again.
    sources.content->emitState(HomeContentState::loading());
    EXPECT_TRUE(model.state().items.isEmpty());

    model.close();
    sources.showCatalogue(snapshot);
    EXPECT_TRUE(model.state().items.isEmpty()) << "a closed model follows nothing";
}

} // namespace
} // namespace tavelin
