/*
 * Checks how favourites are turned into catalogue items for the favourites page. Stored rows and
 * the set of current keys go into a FavoritesState, and one resolver per content type looks the
 * ids up in a snapshot. Rows supply the order, while a row whose key is gone is no longer shown.
 */
#include "app/browse/content/favorites_page_params.h"

#include "tests/browse/browse_fixtures.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::channel;
using testing::movie;
using testing::series;

// Only the hour differs in time between rows, so it alone decides which favourite is newer.
FavoriteItem favorite(const QString& id, StreamType type, int hour)
{
    return FavoriteItem{{QStringLiteral("row-") + id, {}, QStringLiteral("acc-1"), id, type, Instant::fromUtcFields(2026, 1, 1, hour).value()}};
}

TEST(FavoritesResolutionTest, FavouritesResolveThroughTheSnapshotNewestFirst)
{
    CatalogSnapshot snapshot;
    snapshot.movies = {movie(QStringLiteral("1"), QStringLiteral("Ten")), movie(QStringLiteral("2"), QStringLiteral("Eleven"))};
    snapshot.series = {series(QStringLiteral("1"), QStringLiteral("A series with a movie's id"))};
    snapshot.liveStreams = {channel(QStringLiteral("c"), QStringLiteral("News"))};

    FavoritesLoaded loaded;
    // The movie rows are stored oldest first, at 10, 11 and 12, so the resolver has to put Eleven
    // before Ten itself.
    loaded.items = {favorite(QStringLiteral("1"), StreamType::movie, 10), favorite(QStringLiteral("2"), StreamType::movie, 11),
        favorite(QStringLiteral("gone"), StreamType::movie, 12), favorite(QStringLiteral("c"), StreamType::live, 9)};
    loaded.keys = FavoritesLoaded::keysOf(loaded.items);
    const FavoritesState state(loaded);

    const QList<Movie> movies = resolveFavoriteMovies(state, snapshot);
    ASSERT_EQ(movies.size(), 2) << "a favourite no longer in the catalogue is left out";
    EXPECT_EQ(movies[0].name, QStringLiteral("Eleven"));
    EXPECT_EQ(movies[1].name, QStringLiteral("Ten"));
    EXPECT_TRUE(resolveFavoriteSeries(state, snapshot).isEmpty()) << "favourites are matched within their own kind";
    EXPECT_EQ(resolveFavoriteChannels(state, snapshot).size(), 1);

    // Toggled off on a detail page since the load: gone from the page too.
    FavoritesLoaded toggled = loaded;
    // The row stays in items; removing its key is enough to drop the movie.
    toggled.keys.remove(QStringLiteral("movie:2"));
    EXPECT_EQ(resolveFavoriteMovies(FavoritesState(toggled), snapshot).size(), 1);
    EXPECT_TRUE(resolveFavoriteMovies(FavoritesState(FavoritesLoading{}), snapshot).isEmpty());
}

} // namespace
} // namespace tavelin
