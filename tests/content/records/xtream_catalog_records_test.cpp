/*
 * Checks the way from an Xtream list reply to the app's records. A decode function turns the raw
 * bytes into rows and a list of remarks, and fromXtream then builds a Movie, Series, LiveStream or
 * MediaCategory from a row. A bad field costs only its own value and leaves a remark with its JSON
 * path, so the tests look at both values and remarks. Remarks are compared in sequence, which
 * fixes the order in which fields are reported.
 */
#include "app/content/records/live_stream.h"
#include "app/content/records/media_category.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"
#include "app/content/records/xtream_catalog_records.h"
#include "tests/content/diagnostic_expectations.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::expectRemarks;
using Remark = testing::ExpectedRemark;

// The fields must form a real date and time, because the result is dereferenced without a check.
Instant utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return *Instant::fromUtcFields(y, mo, d, h, mi, s); }

TEST(XtreamCatalogRecordsTest, VodRowsAndTheirMovies)
{
    const auto result = decodeWithDiagnostics(decodeXtreamVodStreams, QByteArray(R"([
        {"stream_id": "123", "name": "Dune", "stream_icon": "http://i/p.jpg", "rating": "7.5", "added": "1709317800",
         "category_id": "12", "container_extension": "mkv"},
        {"stream_id": 12.5, "rating": "n/a", "added": "yesterday", "category_id": [], "name": 42},
        {"num": 1}])"));
    // The damaged second row and the nearly empty third one still count as rows.
    ASSERT_EQ(result.value().size(), 3);
    const Movie dune = Movie::fromXtream(result.value()[0]);
    EXPECT_EQ(dune.streamId, QStringLiteral("123"));
    EXPECT_EQ(dune.name, QStringLiteral("Dune"));
    EXPECT_EQ(dune.rating, 7.5);
    // The reply counts in seconds: 1709317800 is 18:30 UTC on 1 March 2024. The stored form of a
    // movie holds the same moment in milliseconds.
    EXPECT_EQ(dune.added, utc(2024, 3, 1, 18, 30));
    EXPECT_EQ(dune.categoryId, QStringLiteral("12"));
    EXPECT_EQ(dune.icon, QStringLiteral("http://i/p.jpg"));
    // The row offers a single picture, so it stands in for both covers as well.
    EXPECT_EQ(dune.cover, dune.icon);
    EXPECT_EQ(dune.coverBig, dune.icon);
    EXPECT_EQ(dune.containerExtension, QStringLiteral("mkv"));
    EXPECT_EQ(dune.description, QString());
    EXPECT_FALSE(dune.tmdbId);
    EXPECT_FALSE(dune.backdropPath);

    const Movie odd = Movie::fromXtream(result.value()[1]);
    // 12.5 is cut to 12 and remarked on, whereas the numeric name 42 becomes text without a
    // remark.
    EXPECT_EQ(odd.streamId, QStringLiteral("12"));
    EXPECT_EQ(odd.name, QStringLiteral("42"));
    EXPECT_EQ(odd.rating, 0);
    EXPECT_EQ(odd.added, Instant::fromMillisecondsSinceEpoch(0));
    EXPECT_EQ(odd.categoryId, QStringLiteral("0"));
    EXPECT_FALSE(odd.containerExtension);

    const Movie blank = Movie::fromXtream(result.value()[2]);
    // A missing id turns into "0" here, while a movie read from an empty stored object has an
    // empty id. The missing fields leave no remarks.
    EXPECT_EQ(blank.streamId, QStringLiteral("0"));
    EXPECT_EQ(blank.categoryId, QStringLiteral("0"));

    // Remarks follow the order of the row's fields.
    expectRemarks(result.diagnostics(), {{"int_truncated", "$[1].stream_id"}, {"invalid_double", "$[1].rating"},
                                            {"invalid_datetime", "$[1].added"}, {"invalid_int", "$[1].category_id"}});
}

TEST(XtreamCatalogRecordsTest, SeriesReleaseDates)
{
    struct Case {
        const char* row;
        // recordText is what the decoded row holds and seriesText what the finished series shows.
        // They part ways where the year fills in for a missing date.
        std::optional<QString> recordText;
        QString seriesText;
        std::vector<Remark> remarks;
    };
    // A moment at midnight is written as a plain date and other times in full, so 1588291200
    // seconds gives "2020-05-01" while 20:00 on that day keeps its time and a Z. An empty date
    // counts as missing and leaves no remark. The year is used only when no date could be read,
    // and it never enters the row's own releaseDate.
    const std::vector<Case> cases = {
        {R"({"release_date": "2020-05-01"})", QStringLiteral("2020-05-01"), QStringLiteral("2020-05-01"), {}},
        {R"({"releaseDate": "2020-05-01 20:00:00"})", QStringLiteral("2020-05-01T20:00:00.000Z"),
            QStringLiteral("2020-05-01T20:00:00.000Z"), {}},
        {R"({"releasedate": 1588291200})", QStringLiteral("2020-05-01"), QStringLiteral("2020-05-01"), {}},
        {R"({"year": "2019"})", std::nullopt, QStringLiteral("2019"), {}},
        {R"({"releaseDate": "", "year": 2019})", std::nullopt, QStringLiteral("2019"), {}},
        {R"({"name": "x"})", std::nullopt, QString(), {}},
        {R"({"release_date": "2020-05-01", "releasedate": "2021-01-01", "releaseDate": "2020-05-01"})", QStringLiteral("2020-05-01"),
            QStringLiteral("2020-05-01"), {{"alias_conflict", "$[0].releasedate"}}},
        {R"({"release_date": "soon", "year": "2018"})", std::nullopt, QStringLiteral("2018"), {{"invalid_datetime", "$[0].releaseDate"}}},
    };
    for (const Case& c : cases) {
        // expectRemarks knows nothing of the current case, so the trace is what ties its failures
        // to a row.
        SCOPED_TRACE(c.row);
        // The brackets make the row a list of one, hence the $[0] in the expected paths.
        const auto result = decodeWithDiagnostics(decodeXtreamSeries, QByteArray("[") + c.row + "]");
        ASSERT_EQ(result.value().size(), 1);
        EXPECT_EQ(result.value()[0].releaseDate, c.recordText);
        EXPECT_EQ(Series::fromXtream(result.value()[0]).releaseDate, c.seriesText);
        // When several spellings of the date key occur, only one whose value differs from the
        // chosen one is remarked on; the equal releaseDate passes silently. A bad date is reported
        // under releaseDate even if the reply spelled it release_date.
        expectRemarks(result.diagnostics(), c.remarks);
    }
}

TEST(XtreamCatalogRecordsTest, SeriesRemarksComeInFieldOrderWithTheAliasFirst)
{
    const auto result = decodeWithDiagnostics(decodeXtreamSeries, QByteArray(R"([{"genre": {}, "num": "x",
        "release_date": "2020-01-01", "releaseDate": "2020-01-02", "last_modified": "never", "releasedate": "bad"}])"));
    // The reply has genre before num, but the remarks come out the other way round, so they do not
    // follow the reply's order. The value "bad" is reported as a conflict and not as an invalid
    // date, because release_date has already supplied the value.
    expectRemarks(result.diagnostics(), {{"alias_conflict", "$[0].releaseDate"}, {"alias_conflict", "$[0].releasedate"},
                                            {"invalid_int", "$[0].num"}, {"invalid_string", "$[0].genre"},
                                            {"invalid_datetime", "$[0].last_modified"}});
}

TEST(XtreamCatalogRecordsTest, SeriesRowsAndTheirSeries)
{
    const auto result = decodeWithDiagnostics(decodeXtreamSeries, QByteArray(R"([
        {"series_id": 2, "name": "Ash", "cover": "http://c.jpg", "plot": "Evil", "cast": "Bruce", "director": "Sam",
         "genre": "Horror", "last_modified": "1530853152", "rating": "8", "backdrop_path": ["http://b1.jpg", "http://b2.jpg"],
         "youtube_trailer": "yt", "category_id": "113", "episode_run_time": "30"},
        {"backdrop_path": "http://only.jpg"},
        {"backdrop_path": []}])"));
    ASSERT_EQ(result.value().size(), 3);
    const Series ash = Series::fromXtream(result.value()[0]);
    EXPECT_EQ(ash.seriesId, QStringLiteral("2"));
    EXPECT_EQ(ash.name, QStringLiteral("Ash"));
    // A series row has no added field, so last_modified supplies it, turned from seconds into
    // milliseconds.
    EXPECT_EQ(ash.added, Instant::fromMillisecondsSinceEpoch(1530853152000));
    EXPECT_EQ(ash.categoryId, QStringLiteral("113"));
    EXPECT_EQ(ash.description, QStringLiteral("Evil"));
    // The one cover fills both icon and cover.
    EXPECT_EQ(ash.icon, QStringLiteral("http://c.jpg"));
    EXPECT_EQ(ash.cover, QStringLiteral("http://c.jpg"));
    EXPECT_EQ(ash.cast, QStringLiteral("Bruce"));
    EXPECT_EQ(ash.director, QStringLiteral("Sam"));
    EXPECT_EQ(ash.genre, QStringLiteral("Horror"));
    EXPECT_EQ(ash.youtubeTrailer, QStringLiteral("yt"));
    EXPECT_EQ(ash.rating, 8.0);
    // Only the first backdrop of a list is kept. The rows after this one show that a lone text
    // works like a list of one and that an empty list gives an empty text.
    EXPECT_EQ(ash.backdropPath, QStringLiteral("http://b1.jpg"));
    EXPECT_TRUE(ash.seasonEpisodes.isEmpty());
    EXPECT_EQ(result.value()[0].episode_run_time, 30);
    EXPECT_EQ(Series::fromXtream(result.value()[1]).backdropPath, QStringLiteral("http://only.jpg"));
    EXPECT_EQ(Series::fromXtream(result.value()[2]).backdropPath, QString());
    EXPECT_EQ(Series::fromXtream(result.value()[2]).seriesId, QStringLiteral("0"));
}

TEST(XtreamCatalogRecordsTest, LiveRowsAndTheirChannels)
{
    const auto result = decodeWithDiagnostics(decodeXtreamLiveStreams, QByteArray(R"([
        {"num": 1, "name": "BBC One", "stream_id": 36011, "stream_icon": "", "epg_channel_id": "BBC1.uk", "added": "1498323601",
         "custom_sid": "", "tv_archive": 1, "tv_archive_duration": "7", "category_ids": [36, 40], "thumbnail": null},
        {"name": "No id", "category_id": "5", "category_ids": "9", "epg_channel_id": null}])"));
    ASSERT_EQ(result.value().size(), 2);
    // Empty texts, nulls and a category_ids given as a single text are accepted forms, so none of
    // them leaves a remark.
    EXPECT_TRUE(result.diagnostics().isEmpty());
    EXPECT_EQ(result.value()[0].category_ids, (QList<std::int64_t>{36, 40}));
    // An empty custom_sid reads as absent, whereas the empty stream_icon of the same row stays
    // present and empty.
    EXPECT_FALSE(result.value()[0].custom_sid);

    const LiveStream one = LiveStream::fromXtream(result.value()[0]);
    EXPECT_EQ(one.name, QStringLiteral("BBC One"));
    // The row holds no stream address, so the channel's url is empty after the conversion.
    EXPECT_EQ(one.url, QString());
    EXPECT_EQ(one.iconUrl, QString());
    EXPECT_EQ(one.categoryId, QStringLiteral("0")); // "category_ids" never stands in for the primary category
    EXPECT_EQ(one.streamId, QStringLiteral("36011"));
    EXPECT_EQ(one.tvArchive, 1);
    EXPECT_EQ(one.tvArchiveDuration, 7);
    EXPECT_EQ(one.channelId, QStringLiteral("BBC1.uk"));
    // The ids 36 and 40 are in the decoded row but are not carried over to the channel.
    EXPECT_TRUE(one.categoryIds.isEmpty());

    const LiveStream noId = LiveStream::fromXtream(result.value()[1]);
    // A channel without an id has no stream id at all, unlike movies and series, which get "0".
    EXPECT_FALSE(noId.streamId);
    EXPECT_FALSE(noId.iconUrl);
    EXPECT_FALSE(noId.channelId);
    EXPECT_EQ(noId.categoryId, QStringLiteral("5"));
}

TEST(XtreamCatalogRecordsTest, ReplyShapes)
{
    struct Case {
        const char* payload;
        std::vector<QString> ids; // category ids of the resulting categories
        std::vector<Remark> remarks;
    };
    // A map of objects is read as the list of its values in reply order, so "5" stays before "3",
    // and a lone object is read as a list of one. Either way a remark at the root records the
    // change. A plain text is valid JSON of the wrong shape, while an HTML page is not JSON at
    // all, so their remarks differ.
    const std::vector<Case> cases = {
        {R"({"5": {"category_id": "5", "category_name": "USA"}, "3": {"category_id": 3, "category_name": "UK"}})", {"5", "3"},
            {{"map_values_list_normalized", "$"}}},
        {R"({"category_id": "7", "category_name": "Solo"})", {"7"}, {{"single_object_list_normalized", "$"}}},
        {R"({"category_name": "No id"})", {"0"}, {{"single_object_list_normalized", "$"}}},
        // An object that holds none of a row's keys is no row: no blank category appears.
        {R"({})", {}, {{"single_object_list_normalized", "$"}}},
        {R"({"user": {"auth": 0}})", {}, {{"map_values_list_normalized", "$"}}},
        {R"({"error": "Access denied", "category_id": null})", {}, {{"single_object_list_normalized", "$"}}},
        // Nor in a list: only objects that hold a row's key become rows.
        {R"([{}, null, "x", {"category_id": 4}, {"error": 1}, {"category_name": null}, {"parent_id": 2}])", {"4", "0"},
            {{"invalid_map", "$[2]"}}},
        {R"("x")", {}, {{"invalid_list", "$"}}},
        {R"(<html><body>Panel</body></html>)", {}, {{"invalid_json", "$"}}},
    };
    // In the mixed list, the empty object and the null vanish silently and only the text "x" is
    // remarked on. A key that holds null does not make a row, but parent_id alone does, and
    // without a category id that row ends up as "0".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const auto result = decodeWithDiagnostics(decodeXtreamCategories, QByteArray(c.payload));
        std::vector<QString> ids;
        for (const XtreamCategory& row : result.value()) ids.push_back(MediaCategory::fromXtream(row).id);
        EXPECT_EQ(ids, c.ids);
        expectRemarks(result.diagnostics(), c.remarks);
    }

    // Paths count positions in the reply and not in the result: the only row is the first one
    // decoded, yet its remark says $[1].
    const auto shifted = decodeWithDiagnostics(decodeXtreamCategories, QByteArray(R"([null, {"category_id": "x"}])"));
    expectRemarks(shifted.diagnostics(), {{"invalid_int", "$[1].category_id"}});
}

TEST(XtreamCatalogRecordsTest, KeyMapsFollowTheRowTables)
{
    const auto result = decodeWithDiagnostics(decodeXtreamSeries,
        QByteArray(R"([{"series_id": 9, "release_date": "2020-05-01", "last_modified": 1588291200, "backdrop_path": ["b"]}])"));
    const json::object map = result.value()[0].toKeyMap();
    std::vector<std::string> keys;
    for (const auto& member : map) keys.emplace_back(member.key());
    // The key order is fixed by the row type and not by the reply. Fields the reply left out are
    // listed too, and release_date appears under releaseDate.
    EXPECT_EQ(keys, (std::vector<std::string>{"num", "name", "title", "year", "stream_type", "series_id", "cover", "plot", "cast",
                        "director", "genre", "releaseDate", "last_modified", "rating", "rating_5based", "backdrop_path",
                        "youtube_trailer", "episode_run_time", "category_id", "category_ids"}));
    EXPECT_EQ(map.at("releaseDate").as_string(), "2020-05-01");
    // last_modified is written with its time even at midnight, where releaseDate gives the date
    // alone.
    EXPECT_EQ(map.at("last_modified").as_string(), "2020-05-01T00:00:00.000Z");
    EXPECT_EQ(map.at("series_id").as_int64(), 9);
    EXPECT_TRUE(map.at("num").is_null());

    std::vector<std::string> vodKeys;
    // A default-made row is enough to see every key. This table begins with stream_id, while the
    // one for series begins with num.
    for (const auto& member : XtreamVodStream().toKeyMap()) vodKeys.emplace_back(member.key());
    EXPECT_EQ(vodKeys, (std::vector<std::string>{"stream_id", "num", "name", "title", "year", "stream_type", "stream_icon", "rating",
                           "rating_5based", "added", "category_id", "category_ids", "container_extension", "custom_sid",
                           "direct_source"}));
}

} // namespace
} // namespace tavelin
