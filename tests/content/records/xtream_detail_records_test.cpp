/*
 * Checks how the detail replies for a single film or series are read and turned into Movie, Series
 * and Episode. Film details go through XtreamVodInfo::fromJson, which throws AppError when the
 * shape or a text field is wrong, while series details go through the decoder that collects
 * remarks. The caller can pass the id it asked for, because a reply may lack one.
 */
#include "app/content/records/movie.h"
#include "app/content/records/series.h"
#include "app/content/records/xtream_series_info.h"
#include "app/content/records/xtream_vod_info.h"
#include "app/core/errors.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

json::object objectOf(const char* text) { return parseJson(QByteArray(text)).as_object(); }

TEST(XtreamDetailRecords, ReleaseDatesAreMadeReadable)
{
    struct Case {
        json::value value;
        std::optional<QString> normalized;
    };
    // Text is trimmed, and a valid date keeps its own form. If only the year is usable, 1 January
    // is filled in, so "2019-13-45abc" gives "2019-01-01". The years 0000 and 0001 count as no
    // date. The number 2019 gives nothing, although the text "2019" does.
    const std::vector<Case> cases = {
        {"2019-05-17", QStringLiteral("2019-05-17")},
        {" 2019-05-17 20:00:00 ", QStringLiteral("2019-05-17 20:00:00")},
        {"2019", QStringLiteral("2019-01-01")},
        {"2019-13-45abc", QStringLiteral("2019-01-01")},
        {"0000-00-00", std::nullopt},
        {"0001-01-01", std::nullopt},
        {"   ", std::nullopt},
        {"unknown", std::nullopt},
        {2019, std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(normalizeReleaseDate(c.value), c.normalized) << json::serialize(c.value);
}

TEST(XtreamDetailRecords, VodInfoIsReadStrictly)
{
    // Both parts must be objects, and movie_data may not be missing. Text fields refuse numbers
    // and booleans, and subtitles refuse a plain text. An unreadable release date also throws,
    // where a series row in a list reply would only get a remark.
    const char* refused[] = {
        R"({"info": [], "movie_data": {"container_extension": "mkv"}})",
        R"({"info": {}, "movie_data": "x"})",
        R"({"info": {}})",
        R"({"info": {}, "movie_data": {"name": 123, "container_extension": "mkv"}})",
        R"({"info": {}, "movie_data": {"container_extension": 4}})",
        R"({"info": {"plot": true}, "movie_data": {"container_extension": "mkv"}})",
        R"({"info": {"release_date": "someday"}, "movie_data": {"container_extension": "mkv"}})",
        R"({"info": {"subtitles": "none"}, "movie_data": {"container_extension": "mkv"}})",
    };
    for (const char* body : refused) EXPECT_THROW(XtreamVodInfo::fromJson(objectOf(body)), AppError) << body;

    // Numbers are read loosely: anything unreadable is simply absent.
    const XtreamVodInfo loose = XtreamVodInfo::fromJson(objectOf(R"({"info": {"tmdb_id": "abc", "rating": "7.5", "backdrop_path": "b",
        "subtitles": null}, "movie_data": {"stream_id": 12.9, "added": "", "category_ids": ["3", "x", 4], "container_extension": ""}})"));
    EXPECT_FALSE(loose.info.tmdb_id);
    EXPECT_EQ(loose.info.rating, 7.5);
    // A lone backdrop text becomes a list of one.
    EXPECT_EQ(loose.info.backdrop_path, QStringList{QStringLiteral("b")});
    EXPECT_EQ(loose.movie_data.stream_id, 12);
    EXPECT_FALSE(loose.movie_data.added);
    // The unreadable "x" is dropped while its neighbours stay, whether they came as text or as
    // number.
    EXPECT_EQ(loose.movie_data.category_ids, (QList<std::int64_t>{3, 4}));
}

TEST(XtreamDetailRecords, MovieFromVodInfo)
{
    const XtreamVodInfo info = XtreamVodInfo::fromJson(objectOf(R"({
        "info": {"name": "Dune", "plot": "", "description": "Sand", "cover_big": "big", "release_date": "2019-05-17",
                 "actors": "A, B", "rating": 8.2, "backdrop_path": ["b1", "b2"], "genre": "SF"},
        "movie_data": {"stream_id": "77", "added": "1700000000", "category_id": 5, "container_extension": "mkv", "year": "2021"}})"));
    const Movie movie = Movie::fromVodInfo(info);
    EXPECT_EQ(movie.streamId, u"77");
    EXPECT_EQ(movie.name, u"Dune");
    // An empty plot is present and wins over the description.
    EXPECT_EQ(movie.description, QString());
    // This reply has only cover_big, so it serves as the icon too.
    EXPECT_EQ(movie.icon, u"big");
    EXPECT_EQ(movie.coverBig, u"big");
    // A date without a zone is a local time, written without one.
    EXPECT_EQ(movie.releaseDate, u"2019-05-17T00:00:00.000");
    EXPECT_EQ(movie.cast, u"A, B");
    EXPECT_EQ(movie.added, Instant::fromMillisecondsSinceEpoch(1700000000000LL));
    EXPECT_EQ(movie.categoryId, u"5");
    EXPECT_EQ(movie.backdropPath, QStringLiteral("b1"));
    // Details without a tmdb id give 0, whereas a movie made from a list row has no value there.
    EXPECT_EQ(movie.tmdbId, 0);

    const XtreamVodInfo bare = XtreamVodInfo::fromJson(objectOf(R"({"info": {"releasedate": "2020-01-02T03:04:05Z"},
        "movie_data": {"container_extension": "mp4", "year": "2021"}})"));
    // A date given with a zone keeps its Z, unlike the local one above. The year 2021 in
    // movie_data plays no part, as a full date is present.
    EXPECT_EQ(Movie::fromVodInfo(bare).releaseDate, u"2020-01-02T03:04:05.000Z");
    EXPECT_EQ(Movie::fromVodInfo(bare).streamId, u"0");
    // Details without their own id belong to the movie that was asked for.
    EXPECT_EQ(Movie::fromVodInfo(bare, QStringLiteral("31")).streamId, u"31");
    // An id in the reply wins over the one passed in.
    EXPECT_EQ(Movie::fromVodInfo(info, QStringLiteral("31")).streamId, u"77");
}

TEST(XtreamDetailRecords, SeriesFromSeriesInfo)
{
    const auto decoded = decodeWithDiagnostics(decodeXtreamSeriesInfo, QByteArray(R"({
        "info": {"name": "Show", "release_date": "2020-05-01", "cover": "c", "plot": "p", "category_id": "4", "backdrop_path": []},
        "episodes": {"1": [{"id": "11", "episode_num": 2, "title": "Two", "container_extension": "mkv",
                            "info": {"plot": "ep", "movie_image": "still", "duration_secs": 2700}}],
                     "3": [{"id": 31}], "x": [{"id": 99}], "01": [{"id": 12}]}})"));
    const Series series = Series::fromSeriesInfo(decoded.value(), QStringLiteral("5"));
    // The reply has no series id, so the argument supplies it.
    EXPECT_EQ(series.seriesId, u"5");
    EXPECT_EQ(series.name, u"Show");
    // Details give the full UTC time even at midnight, while the same date in a list row stays
    // "2020-05-01".
    EXPECT_EQ(series.releaseDate, u"2020-05-01T00:00:00.000Z");
    EXPECT_EQ(series.icon, u"c");
    EXPECT_EQ(series.categoryId, u"4");
    EXPECT_EQ(series.backdropPath, QString());
    // Four keys lead to three seasons: 1, 3 and 0.
    ASSERT_EQ(series.seasonEpisodes.size(), 3);
    // "01" is season 1 again and replaces the earlier list; "x" is season 0.
    const QList<Episode>* first = series.seasonEpisodes.find(1);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1);
    EXPECT_EQ(first->at(0).id, u"12");
    // Episode 31 states no season and gets 1. The reader of stored seasons would have lent it the
    // key's number instead.
    const QList<Episode>* third = series.seasonEpisodes.find(3);
    ASSERT_TRUE(third);
    // The episode's own season, not the key it is listed under.
    EXPECT_EQ(third->at(0).seasonNumber, 1);
    ASSERT_TRUE(series.seasonEpisodes.find(0));

    // The decoded reply still holds the first list under "1", with episode 11, although the series
    // has replaced it with the one under "01".
    const Episode episode = Episode::fromXtream(decoded.value().episodes[0].second[0]);
    EXPECT_EQ(episode.title, u"Two");
    EXPECT_EQ(episode.description, u"ep");
    // The still picture comes from movie_image in the episode's own info.
    EXPECT_EQ(episode.thumbnailUrl, u"still");
    EXPECT_EQ(episode.episodeNumber, 2);
    EXPECT_EQ(episode.durationSecs, 2700);
    EXPECT_EQ(episode.videoUrl, QString());

    const auto yearOnly = decodeWithDiagnostics(decodeXtreamSeriesInfo, QByteArray(R"({"info": {"year": "2018"}})"));
    // With only a year the text stays "2018" and is not widened to 1 January, as
    // normalizeReleaseDate would do.
    EXPECT_EQ(Series::fromSeriesInfo(yearOnly.value(), QStringLiteral("1")).releaseDate, u"2018");
}

} // namespace
} // namespace tavelin
