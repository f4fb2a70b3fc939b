#include "app/browse/content/favorites_page_params.h"

#include <QHash>


namespace tavelin {
namespace {

template <class T, class KeyOf>
QList<T> resolveFavorites(const FavoritesState& favorites, const QList<T>& items, StreamType type, KeyOf keyOf)
{
    if (!favorites.is<FavoritesLoaded>()) return {};
    // A later item with the same key replaces an earlier one.
    QHash<QString, const T*> byKey;
    for (const T& item : items) byKey.insert(keyOf(item), &item);
    // The list as it stands now: stored favourites newest first, with
    // those toggled on since the load in front and those toggled off left out.
    QList<T> resolved;
    for (const QString& id : favorites.orderedIdsOf(type)) {
        if (const auto it = byKey.constFind(id); it != byKey.constEnd()) resolved.append(**it);
    }
    return resolved;
}

} // namespace

QList<Movie> resolveFavoriteMovies(const FavoritesState& favorites, const CatalogSnapshot& snapshot)
{
    return resolveFavorites(favorites, snapshot.movies, StreamType::movie, [](const Movie& movie) { return movie.streamId; });
}

QList<Series> resolveFavoriteSeries(const FavoritesState& favorites, const CatalogSnapshot& snapshot)
{
    return resolveFavorites(favorites, snapshot.series, StreamType::series, [](const Series& series) { return series.seriesId; });
}

QList<LiveStream> resolveFavoriteChannels(const FavoritesState& favorites, const CatalogSnapshot& snapshot)
{
    return resolveFavorites(favorites, snapshot.liveStreams, StreamType::live, [](const LiveStream& channel) { return channel.streamId.value_or(QString()); });
}

} // namespace tavelin
