// The panel's catalogue rows mapped into the content records. Ids are written
// in decimal; a missing id becomes "0" (a live channel's stays absent).
#include "app/content/records/live_stream.h"
#include "app/content/records/media_category.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"
#include "app/content/records/xtream_catalog_records.h"

namespace tavelin {
namespace {

QString idText(const std::optional<std::int64_t>& id) { return id ? QString::number(*id) : QStringLiteral("0"); }

} // namespace

MediaCategory MediaCategory::fromXtream(const XtreamCategory& row)
{
    return MediaCategory{idText(row.category_id), row.category_name.value_or(QString())};
}

LiveStream LiveStream::fromXtream(const XtreamLiveStream& row)
{
    LiveStream stream;
    stream.name = row.name.value_or(QString());
    stream.iconUrl = row.stream_icon;
    // The one category the panel files the channel under; "category_ids" is not trusted for it.
    stream.categoryId = idText(row.category_id);
    if (row.stream_id) stream.streamId = QString::number(*row.stream_id);
    stream.tvArchive = row.tv_archive;
    stream.tvArchiveDuration = row.tv_archive_duration;
    stream.channelId = row.epg_channel_id;
    return stream;
}

Movie Movie::fromXtream(const XtreamVodStream& row)
{
    Movie movie;
    movie.streamId = idText(row.stream_id);
    movie.name = row.name.value_or(QString());
    if (row.added) movie.added = *row.added;
    movie.categoryId = idText(row.category_id);
    movie.rating = row.rating.value_or(0);
    // The list gives one picture; it stands for every picture until the details arrive.
    const QString icon = row.stream_icon.value_or(QString());
    movie.icon = icon;
    movie.cover = icon;
    movie.coverBig = icon;
    movie.containerExtension = row.container_extension;
    return movie;
}

Series Series::fromXtream(const XtreamSeries& row)
{
    Series series;
    series.seriesId = idText(row.series_id);
    series.name = row.name.value_or(QString());
    if (row.last_modified) series.added = *row.last_modified;
    series.categoryId = idText(row.category_id);
    series.description = row.plot.value_or(QString());
    const QString cover = row.cover.value_or(QString());
    series.icon = cover;
    series.cover = cover;
    series.releaseDate = row.releaseDate ? *row.releaseDate : row.year.value_or(QString());
    series.youtubeTrailer = row.youtube_trailer.value_or(QString());
    series.director = row.director.value_or(QString());
    series.cast = row.cast.value_or(QString());
    series.genre = row.genre.value_or(QString());
    series.rating = row.rating.value_or(0);
    series.backdropPath = row.backdrop_path && !row.backdrop_path->isEmpty() ? row.backdrop_path->first() : QString();
    return series;
}

} // namespace tavelin
