/*
 * Gives the tab template its compile-time answers for each content kind: how an item becomes a
 * tile, which category list of the snapshot feeds the rail, and whether watch later is offered.
 * Each struct also names its browsing traits, which select the browser model the tab is built
 * over. The structs hold no state and are used as template arguments.
 */
#pragma once

#include "app/browse/content/browse_layout.h"
#include "app/browse/content/content_browser_model.h"
#include "app/browse/content/content_tab_model.h"

namespace tavelin {

// What a tile shows of each kind, and the tab settings that differ by kind.
struct MovieTiles {
    using Browsing = MovieBrowsing;
    static constexpr bool offersWatchLater = true;
    static QString contentType() { return QStringLiteral("movie"); }
    static const QString& titleOf(const Movie& movie) { return movie.name; }
    static TileData tileOf(const Movie& movie, const QHash<QString, WatchProgress>& progress)
    {
        // The values follow the field order of TileData. An item without progress gets -1, which
        // leaves out the progress strip.
        return {movie.streamId, movie.name, movie.cover, tileProgressOf(progress, movie.streamId).value_or(-1)};
    }
    static QList<MediaCategory> categoriesOf(const CatalogSnapshot& snapshot) { return snapshot.vodCategories; }
};

struct SeriesTiles {
    using Browsing = SeriesBrowsing;
    static constexpr bool offersWatchLater = true;
    static QString contentType() { return QStringLiteral("series"); }
    static const QString& titleOf(const Series& series) { return series.name; }
    static TileData tileOf(const Series& series, const QHash<QString, WatchProgress>& progress)
    {
        return {series.seriesId, series.name, series.cover, tileProgressOf(progress, series.seriesId).value_or(-1)};
    }
    static QList<MediaCategory> categoriesOf(const CatalogSnapshot& snapshot) { return snapshot.seriesCategories; }
};

struct LiveTiles {
    using Browsing = LiveBrowsing;
    static constexpr bool offersWatchLater = false;
    static QString contentType() { return QStringLiteral("live"); }
    // The display name when there is one, else the name.
    static const QString& titleOf(const LiveStream& channel) { return LiveBrowsing::nameOf(channel); }
    static TileData tileOf(const LiveStream& channel, const QHash<QString, WatchProgress>&)
    {
        // A channel without a stream id gets an empty item id, and one without an icon an empty
        // image URL. Such a tile can still be opened, because openTile goes by row and not by id.
        return {channel.streamId.value_or(QString()), LiveBrowsing::nameOf(channel), channel.iconUrl.value_or(QString()), -1};
    }
    static QList<MediaCategory> categoriesOf(const CatalogSnapshot& snapshot) { return snapshot.liveCategories; }
};

} // namespace tavelin
