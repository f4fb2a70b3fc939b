/*
 * Checks which play request a detail page would send to another device for a film, a channel or a
 * series. Every test goes through the request() helper, which turns a catalogue item into page
 * parameters and hands them to detailRemotePlayRequest with the account, the watch progress and
 * the selected season. The result is optional, and an empty one means there is nothing that could
 * be played. For a series the progress is looked at first, and the selected season counts only
 * when no entry belongs to that series.
 */
#include "app/browse/detail/detail_remote_play_request.h"

#include "tests/browse/browse_fixtures.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::account;
using testing::channel;
using testing::episode;
using testing::movie;
using testing::progress;
using testing::series;

ContinueWatchingState watching(std::vector<WatchProgress> entries) { return ContinueWatchingLoaded{std::move(entries)}; }

// An account whose source type is m3u, in contrast to account() from the fixtures. The channel
// test needs both kinds, because the source decides whether the guide id is sent.
ProviderAccount playlistAccount()
{
    return ProviderAccount(QStringLiteral("acc-m3u"), QStringLiteral("Playlist"),
        ProviderEndpoint(QString(), QString(), QStringLiteral("http://lists.example/tv.m3u"), AccountSourceType::m3u), Instant(), std::nullopt);
}

// Two seasons of two episodes of 40 minutes, stored out of order.
Series harbour()
{
    Series s = series(QStringLiteral("77"), QStringLiteral("Harbour Lights"));
    s.seasonEpisodes.insertOrAssign(2, {episode(QStringLiteral("s2e2"), 2, 2), episode(QStringLiteral("s2e1"), 2, 1)});
    s.seasonEpisodes.insertOrAssign(1, {episode(QStringLiteral("s1e1"), 1, 1), episode(QStringLiteral("s1e2"), 1, 2)});
    return s;
}

// The defaults mean nothing watched and season 1 selected. Only a series is passed on as loaded
// details; a film or a channel gets none and must be served from the page parameters alone.
std::optional<RemotePlayPayload> request(const CatalogItem& item, const ProviderAccount& owner, const ContinueWatchingState& progressState = watching({}),
    std::int64_t season = 1)
{
    const ContentDetailParams params = ContentDetailParams::of(item, std::nullopt);
    const std::optional<Series> shown = std::holds_alternative<Series>(item) ? std::optional<Series>(std::get<Series>(item)) : std::nullopt;
    return detailRemotePlayRequest(params, owner, shown, progressState, season);
}

TEST(DetailRemotePlayRequestTest, AFilmGoesWithItsExtensionAndName)
{
    Movie film = movie(QStringLiteral("501"), QStringLiteral("Banded test film"));
    film.containerExtension = QStringLiteral("mp4");
    const auto payload = request(film, account(QStringLiteral("acc-1")));
    ASSERT_TRUE(payload);
    // Comparing the serialized bytes fixes the key names and their order, and shows that a film
    // carries no season, episode or channel fields.
    EXPECT_EQ(serializeJson(payload->toJson()),
        QByteArray(R"({"type":"movie","account_id":"acc-1","stream_id":"501","container_extension":"mp4","title":"Banded test film"})"));
    film.containerExtension.reset();
    // A film without an extension is still sent, with an empty one.
    EXPECT_TRUE(request(film, account(QStringLiteral("acc-1")))->containerExtension.isEmpty());
}

TEST(DetailRemotePlayRequestTest, AChannelNeedsAStreamIdAndCarriesItsGuideIdOnlyFromAPlaylist)
{
    LiveStream news = channel(QStringLiteral("5"), QStringLiteral("TRT HABER HD"));
    news.displayName = QStringLiteral("Haber 24");
    news.channelId = QStringLiteral("haber24.tr");
    const auto fromPanel = request(news, account(QStringLiteral("acc-1")));
    ASSERT_TRUE(fromPanel);
    EXPECT_EQ(fromPanel->type, RemotePlayContentType::live);
    EXPECT_EQ(fromPanel->title, QStringLiteral("Haber 24"));
    // The channel has a guide id in both requests, so its absence here comes from the kind of
    // account and not from the data.
    EXPECT_FALSE(fromPanel->channelKey);
    EXPECT_EQ(request(news, playlistAccount())->channelKey, QStringLiteral("haber24.tr"));

    news.displayName.reset();
    EXPECT_EQ(request(news, playlistAccount())->title, QStringLiteral("TRT HABER HD"));
    // A missing id and an empty id are separate cases, and both give no request, even for a
    // playlist channel that has a name.
    EXPECT_FALSE(request(channel(std::nullopt, QStringLiteral("No id")), playlistAccount()));
    EXPECT_FALSE(request(channel(QString(), QStringLiteral("Empty id")), playlistAccount()));
}

TEST(DetailRemotePlayRequestTest, ASeriesSendsTheEpisodePlayingWouldStartWith)
{
    struct Case {
        const char* name;
        ContinueWatchingState progress;
        std::int64_t season;
        const char* episode;
    };
    // Seconds, the 40 minutes of an episode. The cases at 96 % use 2304 because 2400 * 0.96 =
    // 2304.
    const std::int64_t total = 2400;
    // Progress outranks the selected season: the half-watched s1e2 is sent although season 2 is
    // selected. A nearly finished episode gives way to its successor, across the season border if
    // needed, and repeats when it has none. The entry in the last case names series 78 while
    // harbour() is 77, so it is ignored and season 2 decides.
    const std::vector<Case> cases = {
        {"nothing watched: the first of the selected season", watching({}), 2, "s2e1"},
        {"a season without episodes: the first", watching({}), 5, "s1e1"},
        {"half way: that episode", watching({progress(QStringLiteral("s1e2"), StreamType::series, 1200, total, QStringLiteral("77"))}), 2, "s1e2"},
        {"96 %: the next one, in the next season", watching({progress(QStringLiteral("s1e2"), StreamType::series, 2304, total, QStringLiteral("77"))}),
            1, "s2e1"},
        {"the last at 96 %: the last again", watching({progress(QStringLiteral("s2e2"), StreamType::series, 2304, total, QStringLiteral("77"))}), 1,
            "s2e2"},
        {"another series' entry: the selected season", watching({progress(QStringLiteral("x1"), StreamType::series, 100, total, QStringLiteral("78"))}), 2,
            "s2e1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto payload = request(harbour(), account(QStringLiteral("acc-1")), c.progress, c.season);
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->streamId, QString::fromLatin1(c.episode));
        EXPECT_EQ(payload->seriesId, QStringLiteral("77"));
        EXPECT_EQ(payload->title, QStringLiteral("Harbour Lights"));
        EXPECT_EQ(payload->containerExtension, QStringLiteral("mkv"));
        // The expected numbers are read from the id itself: in "s2e1" the character at index 1 is
        // the season and the one at index 3 the episode. This works only while both stay single
        // digits.
        EXPECT_EQ(payload->seasonNumber, QString::fromLatin1(c.episode).mid(1, 1).toInt());
        EXPECT_EQ(payload->episodeNumber, QString::fromLatin1(c.episode).mid(3, 1).toInt());
        EXPECT_FALSE(payload->subtitlesOff);
    }
    EXPECT_FALSE(request(series(QStringLiteral("78"), QStringLiteral("Empty")), account(QStringLiteral("acc-1")))) << "a series without episodes";
}

} // namespace
} // namespace tavelin
