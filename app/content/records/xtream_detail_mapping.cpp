// The panel's detail replies mapped into the content records.
#include "app/content/decoding/json_scalars.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"
#include "app/content/records/xtream_series_info.h"
#include "app/content/records/xtream_vod_info.h"

namespace tavelin {
namespace {

// A missing id becomes "0", so afterwards it can't be told from a real id of 0.
QString idText(const std::optional<std::int64_t>& id) { return id ? QString::number(*id) : QStringLiteral("0"); }

// The release-date text of series details always names the UTC instant; the
// decoder keeps a UTC midnight as a bare date, which is read back as such.
std::optional<QString> utcIsoText(const QString& releaseDate)
{
    // Only the length and the dashes are tested here; toInt checks the digits and fromUtcFields
    // the date. "2024-03-01" passes and becomes midnight UTC of that day, while
    // "2024-03-01T18:30:00.000Z" has 24 characters and goes to the parser below.
    if (releaseDate.size() == 10 && releaseDate[4] == u'-' && releaseDate[7] == u'-') {
        bool ok[3];
        const int year = releaseDate.left(4).toInt(&ok[0]);
        const int month = releaseDate.mid(5, 2).toInt(&ok[1]);
        const int day = releaseDate.mid(8, 2).toInt(&ok[2]);
        if (ok[0] && ok[1] && ok[2]) {
            // A date refused here falls through to the ISO parser; only if that fails too does the
            // caller get no value.
            if (const auto instant = Instant::fromUtcFields(year, month, day)) return instant->toIso8601();
        }
    }
    if (const auto instant = Instant::parseIso8601(releaseDate)) return instant->toUtc().toIso8601();
    return std::nullopt;
}

} // namespace

Movie Movie::fromVodInfo(const XtreamVodInfo& reply, const std::optional<QString>& requestedId)
{
    const XtreamVodInfoDetails& info = reply.info;
    const XtreamMovieData& data = reply.movie_data;
    Movie movie;
    movie.streamId = data.stream_id ? QString::number(*data.stream_id) : requestedId.value_or(QStringLiteral("0"));
    movie.name = info.name ? *info.name : data.name.value_or(QString());
    if (data.added) movie.added = *data.added;
    movie.categoryId = idText(data.category_id);
    movie.rating = info.rating.value_or(0);
    // A plot that is present wins even when empty; only a missing one falls back.
    movie.description = info.plot ? *info.plot : info.description.value_or(QString());
    // icon and cover prefer movie_image, coverBig below prefers cover_big, and each falls back to
    // the other. With only cover_big "b.jpg" all three are "b.jpg"; add movie_image "a.jpg" and
    // icon and cover become "a.jpg".
    const QString image = info.movie_image ? *info.movie_image : info.cover_big.value_or(QString());
    movie.icon = image;
    movie.cover = image;
    // The first one present wins, and the last resort is the plain year text, so releaseDate can
    // hold an ISO time or just "2024".
    if (info.release_date) {
        movie.releaseDate = info.release_date->toIso8601();
    } else if (info.releasedate) {
        movie.releaseDate = info.releasedate->toIso8601();
    } else {
        movie.releaseDate = data.year.value_or(QString());
    }
    movie.youtubeTrailer = info.youtube_trailer.value_or(QString());
    movie.director = info.director.value_or(QString());
    movie.actors = info.actors.value_or(QString());
    // The fallback goes one way: cast borrows actors, but actors stays empty when only cast is
    // sent.
    movie.cast = info.cast ? *info.cast : info.actors.value_or(QString());
    movie.genre = info.genre.value_or(QString());
    movie.coverBig = info.cover_big ? *info.cover_big : info.movie_image.value_or(QString());
    movie.containerExtension = data.container_extension;
    if (info.backdrop_path && !info.backdrop_path->isEmpty()) movie.backdropPath = info.backdrop_path->first();
    // Present from here on: it marks a movie whose details were loaded.
    movie.tmdbId = info.tmdb_id.value_or(0);
    return movie;
}

Episode Episode::fromXtream(const XtreamEpisode& row)
{
    Episode episode;
    episode.id = idText(row.id);
    episode.title = row.title.value_or(QString());
    episode.description = row.info.plot.value_or(QString());
    episode.thumbnailUrl = row.info.movie_image.value_or(QString());
    // A missing season counts as 1 and a missing episode number as 0, while the duration is passed
    // on without a default.
    episode.seasonNumber = row.season.value_or(1);
    episode.episodeNumber = row.episode_num.value_or(0);
    episode.containerExtension = row.container_extension.value_or(QString());
    episode.durationSecs = row.info.duration_secs;
    return episode;
}

Series Series::fromSeriesInfo(const XtreamSeriesInfo& reply, const QString& id)
{
    const XtreamSeriesInfoDetails& info = reply.info;
    Series series;
    series.seriesId = id;
    series.name = info.name.value_or(QString());
    if (info.last_modified) series.added = *info.last_modified;
    series.categoryId = idText(info.category_id);
    series.description = info.plot.value_or(QString());
    const QString cover = info.cover.value_or(QString());
    series.icon = cover;
    series.cover = cover;
    // A release date that can't be read is treated like a missing one, and the year text takes its
    // place.
    std::optional<QString> released = info.releaseDate ? utcIsoText(*info.releaseDate) : std::nullopt;
    series.releaseDate = released ? *released : info.year.value_or(QString());
    series.youtubeTrailer = info.youtube_trailer.value_or(QString());
    series.director = info.director.value_or(QString());
    series.cast = info.cast.value_or(QString());
    series.genre = info.genre.value_or(QString());
    series.rating = info.rating.value_or(0);
    for (const auto& [key, episodes] : reply.episodes) {
        const QByteArray keyBytes = key.toUtf8();
        // Episodes are grouped by the reply's key, not by their own season field. Key "2" gives
        // season 2, a key that is no number gives 0, and a later key yielding the same number
        // replaces the earlier list.
        const std::int64_t season = parseDecimalInteger(std::string_view(keyBytes.constData(), static_cast<std::size_t>(keyBytes.size()))).value_or(0);
        QList<Episode> mapped;
        mapped.reserve(episodes.size());
        for (const XtreamEpisode& episode : episodes) mapped.append(Episode::fromXtream(episode));
        series.seasonEpisodes.insertOrAssign(season, std::move(mapped));
    }
    series.backdropPath = info.backdrop_path && !info.backdrop_path->isEmpty() ? info.backdrop_path->first() : QString();
    return series;
}

} // namespace tavelin
