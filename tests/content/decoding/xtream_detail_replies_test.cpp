/*
 * Feeds small handwritten replies to the guide and series detail decoders and checks the values
 * that come out and, in several cases, the remarks left beside them. The JSON mixes numbers with
 * numeric strings and lists with maps. The cases thus show which variants are taken quietly, which
 * are taken with a remark and which come out empty.
 */
#include "app/content/records/xtream_guide_records.h"
#include "app/content/records/xtream_series_info.h"
#include "tests/content/diagnostic_expectations.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::expectRemarks;

// The fields must form a real date and time, because the optional result is dereferenced without a
// check.
Instant utc(int y, int mo, int d, int h = 0, int mi = 0) { return *Instant::fromUtcFields(y, mo, d, h, mi); }

TEST(XtreamDetailRepliesTest, ShortGuideEndAndStopAliases)
{
    // The end comes under three names with two values: end says 19:00, while stop and
    // stop_timestamp (1709319900) both say 19:05. The start is 18:00 in both of its forms, once as
    // text and once as a quoted number of seconds.
    const auto differing = decodeWithDiagnostics(decodeShortEpgReply, QByteArray(R"({"epg_listings": [
        {"title": "News", "start": "2024-03-01 18:00:00", "end": "2024-03-01 19:00:00", "stop": "2024-03-01 19:05:00",
         "start_timestamp": "1709316000", "stop_timestamp": 1709319900}]})"));
    ASSERT_EQ(differing.value().listings.size(), 1);
    const XtreamEpgListing& listing = differing.value().listings[0];
    EXPECT_EQ(listing.end, utc(2024, 3, 1, 19, 0));
    EXPECT_EQ(listing.stop, utc(2024, 3, 1, 19, 5));
    EXPECT_EQ(listing.start_timestamp, utc(2024, 3, 1, 18, 0));
    EXPECT_EQ(listing.stop_timestamp, utc(2024, 3, 1, 19, 5));
    // A conflict leaves the values as sent and only adds remarks. stop_timestamp gets one although
    // it equals stop, so agreeing with another alias is not enough when end differs.
    expectRemarks(differing.diagnostics(), {{"alias_conflict", "$.epg_listings[0].stop"}, {"alias_conflict", "$.epg_listings[0].stop_timestamp"}});

    const auto same = decodeWithDiagnostics(decodeShortEpgReply,
        QByteArray(R"({"epg_listings": [{"end": "2024-03-01 19:00:00", "stop": "2024-03-01 19:00:00"}]})"));
    EXPECT_TRUE(same.diagnostics().isEmpty());

    // With stop_timestamp as the only source, both end and stop are filled from it.
    const auto stopOnly = decodeWithDiagnostics(decodeShortEpgReply, QByteArray(R"({"epg_listings": [{"stop_timestamp": 1709319900}]})"));
    EXPECT_EQ(stopOnly.value().listings[0].end, utc(2024, 3, 1, 19, 5));
    EXPECT_EQ(stopOnly.value().listings[0].stop, utc(2024, 3, 1, 19, 5));
}

TEST(XtreamDetailRepliesTest, GuideReplyShapes)
{
    struct Case {
        const char* body;
        qsizetype listings;
    };
    // Listings are taken only from under epg_listings, so a bare list gives 0 even with an entry
    // in it. A map there counts by its values, so keys "a" and "b" give 2. Null, a missing key and
    // HTML give no listings.
    for (const Case& c : std::vector<Case>{{R"([{"title":"x"}])", 0}, {R"({"epg_listings": null})", 0}, {R"({})", 0},
             {R"({"epg_listings": {"a": {"title":"x"}, "b": {"title":"y"}}})", 2}, {"<html></html>", 0}}) {
        EXPECT_EQ(decodeWithDiagnostics(decodeDataTableReply, QByteArray(c.body)).value().listings.size(), c.listings) << c.body;
    }
    const auto table = decodeWithDiagnostics(decodeDataTableReply, QByteArray(R"({"epg_listings": [{"title": "A"},
        {"title": "B", "channel_id": "one.uk", "now_playing": "1", "has_archive": true}]})"));
    ASSERT_EQ(table.value().listings.size(), 2);
    // A missing channel_id equals a null QString, and missing flags read as false.
    EXPECT_EQ(table.value().listings[0].channel_id, QString());
    EXPECT_FALSE(table.value().listings[0].now_playing);
    EXPECT_FALSE(table.value().listings[0].has_archive);
    EXPECT_EQ(table.value().listings[1].channel_id, QStringLiteral("one.uk"));
    // A flag may come as the string "1" or as a JSON true.
    EXPECT_TRUE(table.value().listings[1].now_playing);
    EXPECT_TRUE(table.value().listings[1].has_archive);
}

TEST(XtreamDetailRepliesTest, SeriesInfoSeasonsAndEpisodes)
{
    // Season 1 holds its episodes in a list and season 2 in a map. Numbers come both bare and
    // quoted, and the second episode has neither a number nor an info block.
    const auto result = decodeWithDiagnostics(decodeXtreamSeriesInfo, QByteArray(R"({
        "seasons": [{"season_number": "1", "name": "Season 1", "air_date": "2020-05-01"}],
        "info": {"name": "Show", "releaseDate": "2020-05-01", "rating": "8.1", "backdrop_path": ["b"]},
        "episodes": {"1": [{"id": "11", "episode_num": 1, "info": {"duration_secs": "2700", "plot": "p"}}, {"id": "12"}],
                     "2": {"a": {"id": "21", "info": []}}}})"));
    const XtreamSeriesInfo& info = result.value();
    ASSERT_EQ(info.seasons.size(), 1);
    EXPECT_EQ(info.seasons[0].season_number, 1);
    EXPECT_EQ(info.seasons[0].air_date, utc(2020, 5, 1));
    EXPECT_EQ(info.info.name, QStringLiteral("Show"));
    // This date stays text, while the season's air_date with the same digits becomes an Instant.
    EXPECT_EQ(info.info.releaseDate, QStringLiteral("2020-05-01"));
    EXPECT_EQ(info.info.rating, 8.1);
    ASSERT_EQ(info.episodes.size(), 2);
    EXPECT_EQ(info.episodes[0].first, QStringLiteral("1"));
    ASSERT_EQ(info.episodes[0].second.size(), 2);
    EXPECT_EQ(info.episodes[0].second[0].id, 11);
    EXPECT_EQ(info.episodes[0].second[0].info.duration_secs, 2700);
    EXPECT_EQ(info.episodes[1].first, QStringLiteral("2"));
    ASSERT_EQ(info.episodes[1].second.size(), 1);
    EXPECT_EQ(info.episodes[1].second[0].id, 21);
    // The map under "2" becomes a list of its values, so key "a" is lost and the next path says
    // [0]. An empty list in place of an episode's info is remarked on, but the episode with id 21
    // is kept.
    expectRemarks(result.diagnostics(), {{"map_values_list_normalized", "$.episodes.2"}, {"invalid_map", "$.episodes.2[0].info"}});

    // Seasons must be keyed by a map. A list of lists is refused as a whole, so the episode with
    // id 1 does not come through.
    const auto listed = decodeWithDiagnostics(decodeXtreamSeriesInfo, QByteArray(R"({"info": {}, "episodes": [[{"id": 1}]]})"));
    EXPECT_TRUE(listed.value().episodes.isEmpty());
    expectRemarks(listed.diagnostics(), {{"invalid_map", "$.episodes"}});

    // An empty list as the root still gives a usable value with nothing set. The one expected
    // remark is for info; the absent seasons and episodes bring none.
    const auto bare = decodeWithDiagnostics(decodeXtreamSeriesInfo, QByteArray("[]"));
    EXPECT_TRUE(bare.value().seasons.isEmpty());
    EXPECT_FALSE(bare.value().info.name);
    expectRemarks(bare.diagnostics(), {{"missing_object_field", "$.info"}});
}

} // namespace
} // namespace tavelin
