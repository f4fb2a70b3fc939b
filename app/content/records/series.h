#pragma once

#include "app/core/insertion_ordered_map.h"
#include "app/core/instant.h"
#include "app/core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavelin {

struct XtreamEpisode;
struct XtreamSeries;
struct XtreamSeriesInfo;

// One episode of a series.
struct Episode {
    QString id;
    QString title;
    QString description;
    QString thumbnailUrl;
    // Empty for panel episodes: the player builds their address from the id.
    QString videoUrl;
    std::int64_t seasonNumber = 1;
    std::int64_t episodeNumber = 0;
    QString containerExtension;
    std::optional<std::int64_t> durationSecs;

    // `season` is the season the stored episode is listed under; it stands in
    // for a missing "seasonNumber".
    static Episode fromJson(const json::object& object, std::int64_t season);
    // An episode of a get_series_info reply; its season is its own field
    // (1 when missing), not the key it is listed under.
    static Episode fromXtream(const XtreamEpisode& row);
    json::object toJson() const;

    bool operator==(const Episode&) const = default;
};

// Episodes by season number, seasons in the order they were given.
using SeasonEpisodes = InsertionOrderedMap<std::int64_t, QList<Episode>>;

// One series of a catalogue. A value; `copyWith` makes changed copies.
struct Series {
    QString seriesId;
    QString name;
    // The provider's last modification.
    Instant added = Instant::fromMillisecondsSinceEpoch(0, true);
    QString categoryId = QStringLiteral("0");
    QString description;
    QString icon;
    QString releaseDate;
    QString youtubeTrailer;
    QString director;
    QString cast;
    QString genre;
    QString cover;
    double rating = 0;
    // Empty until the series details are loaded.
    SeasonEpisodes seasonEpisodes;
    std::optional<QString> backdropPath;

    static Series fromXtream(const XtreamSeries& row);
    // The details of one series from its get_series_info reply; `id` is the
    // id the details were asked for.
    static Series fromSeriesInfo(const XtreamSeriesInfo& reply, const QString& id);
    static Series fromJson(const json::object& object);
    json::object toJson() const;

    Series copyWith(std::optional<QString> name = std::nullopt, std::optional<Instant> added = std::nullopt,
        std::optional<QString> categoryId = std::nullopt, std::optional<QString> icon = std::nullopt,
        std::optional<QString> cover = std::nullopt, std::optional<double> rating = std::nullopt,
        std::optional<SeasonEpisodes> seasonEpisodes = std::nullopt) const;

    bool operator==(const Series&) const = default;
};

} // namespace tavelin
