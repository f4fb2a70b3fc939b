/*
 * Drives the favourites page in a real window and reads back what its QML items show. Each test
 * sets the state of the favourites list before it opens the page, because the page receives only
 * the catalogue snapshot as a parameter and takes the favourites from the shared list. Entries are
 * matched against that snapshot, so a favourite counts only if its film, series or channel is
 * found there. Later states are emitted while the page is open, and the tests wait for the items
 * to follow.
 */
#include "app/browse/favorites/favorites_page_controller.h"
#include "tests/browse/detail/browse_screen_fixture.h"

namespace tavelin {
namespace {

using testing::channel;
using testing::findItem;
using testing::movie;
using testing::series;
using testing::waitUntil;

// The hour, on one fixed day in UTC, is the only part of the time that differs, so it alone
// decides which favourite is newer.
FavoriteItem favorite(const QString& id, StreamType type, int hour)
{
    return FavoriteItem{{QStringLiteral("row-") + id, {}, QStringLiteral("acc-1"), id, type, Instant::fromUtcFields(2026, 1, 1, hour).value()}};
}

FavoritesLoaded favorites(std::vector<FavoriteItem> items)
{
    FavoritesLoaded loaded;
    loaded.items = std::move(items);
    // The keys are taken from loaded.items and not from the parameter, which has been moved from
    // by now.
    loaded.keys = FavoritesLoaded::keysOf(loaded.items);
    return loaded;
}

class FavoritesScreenTest : public testing::BrowseScreenFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, since the lines below already use the navigation it provides.
        BrowseScreenFixture::SetUp();
        RouteEntry page = favoritesRouteEntry();
        // The function runs only when the page is created, so it reads the fixture's members at
        // that moment. It captures this, which is fine as long as the page does not outlive the
        // test.
        page.createController = [this] {
            return std::make_unique<FavoritesPageController>(lists.favorites, lists.world.logger, navigation, dialogs);
        };
        // Stubs are enough for the two neighbours: the tests only check that home or the detail
        // page has become the top route.
        navigation->registerRoutes({stubRoute(QStringLiteral("home")), stubRoute(QStringLiteral("content-detail")), page});

        snapshot.movies = {movie(QStringLiteral("1"), QStringLiteral("Morning film")), movie(QStringLiteral("2"), QStringLiteral("Late film"))};
        snapshot.movies[0].cover = poster(QStringLiteral("Morning film"), QColor(0xE0, 0x8E, 0x2B), QColor(0x5A, 0x2A, 0x0E));
        snapshot.movies[1].cover = poster(QStringLiteral("Late film"), QColor(0x3B, 0x5B, 0xDB), QColor(0x12, 0x18, 0x40));
        snapshot.series = {series(QStringLiteral("30"), QStringLiteral("Harbour Lights"))};
        snapshot.series[0].cover = poster(QStringLiteral("Harbour Lights"), QColor(0x2E, 0x9E, 0x8F), QColor(0x0C, 0x2E, 0x2A));
        snapshot.liveStreams = {channel(QStringLiteral("5"), QStringLiteral("Haber 24")), channel(QStringLiteral("6"), QStringLiteral("No logo TV"))};
        snapshot.liveStreams[0].iconUrl = poster(QStringLiteral("H24"), QColor(0xD3, 0x2F, 0x2F), QColor(0x7B, 0x1F, 0x1F), QSize(400, 400));
    }

    QQuickItem* openPage()
    {
        // Without a window there is no page to push, and the null result stops the test at its
        // ASSERT_NE.
        if (!openWindow()) return nullptr;
        // The snapshot is copied into the page's parameters here, so a test that changes it must
        // do so before this call.
        return push(FavoritesPageController::kRoute, QVariant::fromValue(FavoritesPageParams{snapshot}), QStringLiteral("favoritesPage"));
    }
    // Collects the titles in tile order, asking for favoriteTile-0, favoriteTile-1 and so on until
    // an index is missing. A section that cannot be found gives an empty list too, so an empty
    // result alone does not prove that the section is there.
    QStringList tileTitles(const char* section) const
    {
        QStringList titles;
        QQuickItem* card = find(QStringLiteral("section-") + QString::fromLatin1(section));
        for (int i = 0; card; ++i) {
            QQuickItem* tile = findItem(card, QStringLiteral("favoriteTile-") + QString::number(i));
            if (!tile) break;
            titles.append(tile->property("title").toString());
        }
        return titles;
    }
    bool sectionEmptyShown(const char* section) const
    {
        QQuickItem* empty = findItem(find(QStringLiteral("section-") + QString::fromLatin1(section)), QStringLiteral("sectionEmpty"));
        // The item can exist while it is hidden, so being found is not enough.
        return empty && empty->isVisible();
    }

    CatalogSnapshot snapshot;
};

TEST_F(FavoritesScreenTest, TheSectionsListTheResolvedFavouritesNewestFirst)
{
    // The hours are out of order for the films, and film 99 is the newest of all but not in the
    // snapshot. If it were not dropped, it would stand first and the count would be 3.
    lists.showFavorites(favorites({favorite(QStringLiteral("1"), StreamType::movie, 10), favorite(QStringLiteral("2"), StreamType::movie, 11),
        favorite(QStringLiteral("99"), StreamType::movie, 12), favorite(QStringLiteral("30"), StreamType::series, 9),
        favorite(QStringLiteral("5"), StreamType::live, 8), favorite(QStringLiteral("6"), StreamType::live, 7)}));
    ASSERT_NE(openPage(), nullptr) << warnings.join('\n').toStdString();
    // Waits for the two films that can be resolved; the titles found so far go into the message if
    // they do not come.
    ASSERT_TRUE(waitUntil([&] { return tileTitles("movie").size() == 2; })) << tileTitles("movie").join(u'|').toStdString();

    EXPECT_EQ(find(QStringLiteral("pageTitle"))->property("text").toString(), QStringLiteral("Favourites"));
    EXPECT_EQ(tileTitles("movie"), QStringList({QStringLiteral("Late film"), QStringLiteral("Morning film")}))
        << "11:00 before 10:00, and the film no longer in the catalogue left out";
    EXPECT_EQ(tileTitles("series"), QStringList({QStringLiteral("Harbour Lights")}));
    EXPECT_EQ(tileTitles("live"), QStringList({QStringLiteral("Haber 24"), QStringLiteral("No logo TV")}));
    // The count covers the tiles shown, not the three film favourites in the list.
    EXPECT_EQ(findItem(find(QStringLiteral("section-movie")), QStringLiteral("sectionCount"))->property("text").toString(), QStringLiteral("2"));
    EXPECT_EQ(findItem(find(QStringLiteral("section-live")), QStringLiteral("sectionTitle"))->property("text").toString(), QStringLiteral("Live TV"));
    EXPECT_FALSE(shown(QStringLiteral("emptyText")));
    keep(QStringLiteral("favorites"), QStringLiteral("items"));

    // A channel opens its detail page as live, with the page's catalogue.
    QQuickItem* sections = find(QStringLiteral("favoriteSections"));
    // Scrolls to the very end, the content height less the visible height, because a click needs
    // the live section inside the window.
    sections->setProperty("contentY", sections->property("contentHeight").toReal() - sections->height());
    click(findItem(find(QStringLiteral("section-live")), QStringLiteral("favoriteTile-0")));
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("content-detail"); }));
    const auto params = navigation->topPage()->params().value<ContentDetailParams>();
    EXPECT_EQ(params.contentType, QStringLiteral("live"));
    // std::get throws if the item is not a LiveStream, so this line also checks the kind of item
    // handed over.
    EXPECT_EQ(std::get<LiveStream>(params.item).streamId, QStringLiteral("5"));
    ASSERT_TRUE(params.snapshot.has_value());
    EXPECT_EQ(params.snapshot->liveStreams, snapshot.liveStreams);
    EXPECT_TRUE(params.related.isEmpty());
    // Checked last, so that it also covers warnings raised by the scrolling and the change of
    // page.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(FavoritesScreenTest, SectionsWithoutFavouritesSaySoAndThePageFollowsTheList)
{
    lists.showFavorites(favorites({favorite(QStringLiteral("30"), StreamType::series, 9)}));
    ASSERT_NE(openPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return tileTitles("series").size() == 1; }));
    EXPECT_TRUE(sectionEmptyShown("movie"));
    EXPECT_TRUE(sectionEmptyShown("live"));
    // The counter-check: a section that has a tile must not show its empty text as well.
    EXPECT_FALSE(sectionEmptyShown("series"));
    EXPECT_EQ(findItem(find(QStringLiteral("section-movie")), QStringLiteral("sectionEmpty"))->property("text").toString(),
        QStringLiteral("Nothing here yet."));

    // A favourite removed elsewhere leaves the page at once; with none left only the empty text stays.
    lists.favorites->emitState(favorites({}));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("emptyText")); }));
    EXPECT_FALSE(shown(QStringLiteral("favoriteSections")));
    // Compared through the translator's key, so the test holds when the wording changes.
    EXPECT_EQ(find(QStringLiteral("emptyText"))->property("text").toString(), translator->t(QStringLiteral("favorites_empty")));
}

TEST_F(FavoritesScreenTest, NoFavouriteInTheCatalogueShowsOnlyTheEmptyText)
{
    // The list itself is not empty here, but neither id is in the snapshot. The page must judge by
    // what it could resolve and not by the length of the list.
    lists.showFavorites(favorites({favorite(QStringLiteral("404"), StreamType::movie, 9), favorite(QStringLiteral("405"), StreamType::live, 8)}));
    ASSERT_NE(openPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("emptyText")); }));
    EXPECT_FALSE(shown(QStringLiteral("favoriteSections")));
    // With nothing to show, the page must still count as loaded and not go on spinning.
    EXPECT_FALSE(shown(QStringLiteral("loadingIndicator")));
    keep(QStringLiteral("favorites"), QStringLiteral("empty"));
}

TEST_F(FavoritesScreenTest, ALoadingListSpinsAndAFailedOneShowsItsMessage)
{
    // Emitted before the page opens, so that loading is the first state the page sees.
    lists.favorites->emitState(FavoritesLoading{});
    ASSERT_NE(openPage(), nullptr);
    EXPECT_TRUE(shown(QStringLiteral("loadingIndicator")));
    // While loading it is not yet known whether there are favourites, so the empty text must not
    // appear early.
    EXPECT_FALSE(shown(QStringLiteral("emptyText")));

    lists.favorites->emitState(FavoritesError{QStringLiteral("Failed to load favorites")});
    // Once the error text is up, the spinner must be gone: the two states exclude each other.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("errorText")); }));
    EXPECT_EQ(find(QStringLiteral("errorText"))->property("text").toString(), QStringLiteral("Failed to load favorites"));
    EXPECT_FALSE(shown(QStringLiteral("loadingIndicator")));

    // Escape leaves the page as its back button does.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("home"); }));
}

} // namespace
} // namespace tavelin
