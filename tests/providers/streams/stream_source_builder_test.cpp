/*
 * Checks how an account, a content type and an id become a stream source with an address, headers
 * and duration. Playlist accounts get the address from the downloaded playlist, portal accounts
 * ask the portal for a link, and panel accounts have it put together from their credentials.
 * Refusals come back as failed results whose texts are compared. Playlist and portal run on
 * separate servers, so their requests are counted apart. The last test looks at the service
 * container instead and needs no server.
 */
#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/lineinfo/panel_notice_store.h"
#include "app/providers/resolution/provider_endpoint_resolver.h"
#include "app/providers/stalker/stalker_portal_client.h"
#include "app/providers/streams/stream_source_builder.h"
#include "tests/support/fake_stalker_portal.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_http_server.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::FakeStalkerPortal;
using testing::LogCapture;
using testing::ManualScheduler;
using testing::runTask;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;

const QString kMac = QStringLiteral("00:1A:79:12:34:56");

// The option lines belong to the entry they stand in, so the first channel has headers and the
// second must have none. The second also lacks a group and falls into the category named by the
// label callback.
const QByteArray kPlaylist =
    "#EXTM3U\n"
    "#EXTINF:-1 group-title=\"News\",With headers\n"
    "#EXTVLCOPT:http-user-agent=Box/1.0\n"
    "#EXTVLCOPT:http-referrer=http://ref.example/\n"
    "http://a.example/one.ts\n"
    "#EXTINF:-1,Plain\nhttp://a.example/two.ts\n";

json::object row(std::initializer_list<std::pair<json::string_view, json::value>> members)
{
    json::object out;
    for (const auto& [key, value] : members) out[key] = value;
    return out;
}

class StreamSourceBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lists.listen());
        ASSERT_TRUE(portalServer.listen());
        // One playlist and one portal with a channel and a film are enough, since parsing and
        // paging are not the subject here.
        lists.on("/list.m3u", ScriptedResponse::text(kPlaylist));
        portal.channels = json::array{row({{"id", "1"}, {"name", "One"}, {"tv_genre_id", "10"}, {"cmd", "ffmpeg http://stream.example/ch/1"}})};
        portal.movies = json::array{row({{"id", "100"}, {"o_name", "Film"}, {"category_id", "5"}, {"cmd", "http://stream.example/vod/100.mkv"}})};

        // The channels' ids as the playlist gives them, learnt from a
        // separate load so that the builder's service starts empty.
        PlaylistGuideService probe{std::make_shared<AppLogger>(), scheduler->clock(), scheduler};
        // The probe uses another account key and another group label than the builder will. The
        // ids must not depend on either, or the lookups in the tests would miss.
        const M3uParseResult parsed = runTask(probe.fetchPlaylist(QStringLiteral("ids"), playlistUrl(), QStringLiteral("Uncategorized")));
        ASSERT_EQ(parsed.channels.size(), 2);
        withHeaders = *parsed.channels[0].streamId;
        plain = *parsed.channels[1].streamId;
        // Removes the probe's own download, so a count of one means one download by the builder.
        lists.clearRequests();
    }

    QString playlistUrl() const { return lists.url(QStringLiteral("/list.m3u")).toString(); }
    // The first two values are user name and password. A playlist account leaves both empty, and a
    // portal account carries its MAC in place of the user name.
    ProviderEndpoint playlistAccount() const { return ProviderEndpoint(QString(), QString(), playlistUrl(), AccountSourceType::m3u); }
    ProviderEndpoint portalAccount() const { return ProviderEndpoint(kMac, QString(), portal.portalUrl(), AccountSourceType::stalker); }

    // The empty argument is the file extension, which matters for panel addresses only. Failures
    // arrive inside the Result.
    Result<StreamSource> build(const ProviderEndpoint& endpoint, const char* type, const QString& id, std::optional<std::int64_t> duration = std::nullopt)
    {
        return runTask(builder->buildStreamSource(endpoint, QString::fromLatin1(type), id, QString(), QStringLiteral("Title"), duration));
    }

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    ScriptedHttpServer lists;
    ScriptedHttpServer portalServer;
    FakeStalkerPortal portal{portalServer};
    std::shared_ptr<PlaylistGuideService> playlists = std::make_shared<PlaylistGuideService>(std::make_shared<AppLogger>(), scheduler->clock(), scheduler);
    std::shared_ptr<StalkerPortalClient> portals = std::make_shared<StalkerPortalClient>(std::make_shared<AppLogger>(), scheduler);
    QStringList labelsAsked;
    // The callback supplies the label for channels without a group, and each call leaves a trace
    // in labelsAsked. It captures the fixture, so the builder must not be used after the fixture
    // is gone.
    std::shared_ptr<StreamSourceBuilder> builder = std::make_shared<StreamSourceBuilder>(playlists, portals, [this] {
        labelsAsked.append(QStringLiteral("asked"));
        return QStringLiteral("Ohne Gruppe");
    }, std::make_shared<AppLogger>());
    QString withHeaders;
    QString plain;
};

TEST_F(StreamSourceBuilderTest, PlaylistChannelsLoadTheirPlaylistOnceAndCarryItsHeaders)
{
    // The duration of 60 is passed in to show that it is dropped for a playlist channel.
    const Result<StreamSource> first = build(playlistAccount(), "live", withHeaders, 60);
    ASSERT_TRUE(first.isSuccess()) << first.errorMessage().toStdString();
    EXPECT_EQ(first.value()->url, QStringLiteral("http://a.example/one.ts"));
    EXPECT_EQ(first.value()->contentType, QStringLiteral("live"));
    EXPECT_TRUE(first.value()->fallbackUrls.isEmpty());
    // Playlists know no durations.
    EXPECT_FALSE(first.value()->durationSecs);
    // The playlist's http-user-agent and http-referrer become the header names User-Agent and
    // Referer, in the order of the file.
    EXPECT_EQ(first.value()->headers,
        (OrderedTextMap{{QStringLiteral("User-Agent"), QStringLiteral("Box/1.0")}, {QStringLiteral("Referer"), QStringLiteral("http://ref.example/")}}));
    // The second channel has no group, so the last category bears the label from the callback. The
    // playlist is stored under the account key.
    EXPECT_EQ(playlists->cachedPlaylist(playlistAccount().accountKey())->result.categories.last().name, QStringLiteral("Ohne Gruppe"));

    // Served from the playlist that the first call loaded, so the download count stays at one.
    const Result<StreamSource> second = build(playlistAccount(), "live", plain);
    ASSERT_TRUE(second.isSuccess());
    EXPECT_EQ(second.value()->url, QStringLiteral("http://a.example/two.ts"));
    EXPECT_TRUE(second.value()->headers.isEmpty());
    EXPECT_EQ(lists.requestCount("/list.m3u"), 1);

    // A channel missing from a playlist loaded a minute ago reuses it.
    scheduler->clock()->advance(std::chrono::seconds(60));
    EXPECT_EQ(build(playlistAccount(), "live", QStringLiteral("gone")).errorMessage(), QStringLiteral("No playlist URL for channel \"gone\""));
    EXPECT_EQ(lists.requestCount("/list.m3u"), 1);
}

TEST_F(StreamSourceBuilderTest, ConcurrentPlaylistMissesShareOneDownload)
{
    // Both calls are made before either is run to its end, so the second finds no playlist yet and
    // has to wait for the download already under way.
    auto a = builder->buildStreamSource(playlistAccount(), QStringLiteral("live"), withHeaders, QString(), QStringLiteral("a"), std::nullopt);
    auto b = builder->buildStreamSource(playlistAccount(), QStringLiteral("live"), plain, QString(), QStringLiteral("b"), std::nullopt);
    EXPECT_TRUE(runTask(std::move(a)).isSuccess());
    EXPECT_TRUE(runTask(std::move(b)).isSuccess());
    EXPECT_EQ(lists.requestCount("/list.m3u"), 1);
}

TEST_F(StreamSourceBuilderTest, PlaylistRefusals)
{
    // The content type is checked first: a film is refused before the label is asked for or the
    // playlist is downloaded.
    EXPECT_EQ(build(playlistAccount(), "movie", plain).errorMessage(), QStringLiteral("M3U playlists only stream live channels"));
    EXPECT_EQ(lists.requestCount("/list.m3u"), 0);
    EXPECT_TRUE(labelsAsked.isEmpty());

    LogCapture log;
    lists.on("/list.m3u", ScriptedResponse::statusOnly(503));
    // A failed download gives the same text as an unknown channel. The status 503 is found only in
    // the log.
    EXPECT_EQ(build(playlistAccount(), "live", plain).errorMessage(), QStringLiteral("No playlist URL for channel \"") + plain + u'"');
    EXPECT_EQ(log.linesContaining(QStringLiteral("Playlist fetch failed (503)")).size(), 1);
}

TEST_F(StreamSourceBuilderTest, PortalItemsAskThePortalForALink)
{
    // Unlike a playlist channel, a portal item keeps the duration it is given. Its headers are the
    // fixed playback headers and not something the portal sent.
    const Result<StreamSource> live = build(portalAccount(), "live", QStringLiteral("1"), 30);
    ASSERT_TRUE(live.isSuccess()) << live.errorMessage().toStdString();
    EXPECT_EQ(live.value()->url, QStringLiteral("http://stream.example/ch/1"));
    EXPECT_TRUE(live.value()->fallbackUrls.isEmpty());
    EXPECT_EQ(live.value()->durationSecs, 30);
    EXPECT_EQ(live.value()->headers, stalkerPlaybackHeaders());

    const Result<StreamSource> film = build(portalAccount(), "movie", QStringLiteral("100"));
    ASSERT_TRUE(film.isSuccess()) << film.errorMessage().toStdString();
    EXPECT_EQ(film.value()->url, QStringLiteral("http://stream.example/vod/100.mkv"));
    EXPECT_EQ(film.value()->contentType, QStringLiteral("movie"));
    // The film's command is already a plain address, yet the portal is still asked for a link.
    EXPECT_TRUE(portal.actions().contains(QStringLiteral("vod/create_link")));

    EXPECT_EQ(build(portalAccount(), "live", QStringLiteral("404")).errorMessage(), QStringLiteral("Portal create_link failed for \"404\""));
}

TEST_F(StreamSourceBuilderTest, PortalRefusals)
{
    // The count is compared before and after, since a refused type must not reach the portal at
    // all, not even for a handshake.
    const int before = static_cast<int>(portal.actions().size());
    EXPECT_EQ(build(portalAccount(), "series", QStringLiteral("1")).errorMessage(), QStringLiteral("Portal cannot stream \"series\""));
    EXPECT_EQ(portal.actions().size(), before);

    // No call has succeeded before this, so the client holds neither a session nor a catalogue and
    // has to contact the stopped server. An error on the way gets the prefix "Portal link error",
    // which sets it apart from an answer without a usable link.
    portalServer.stopListening();
    const QString failure = build(portalAccount(), "live", QStringLiteral("1")).errorMessage();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Portal link error: "))) << failure.toStdString();
}

TEST_F(StreamSourceBuilderTest, UseCaseTakesItsParamsAndPanelsUseTheTemplates)
{
    GetStreamSource useCase(builder, std::make_shared<AppLogger>());
    // Calling without parameters is a failed result, not a crash.
    EXPECT_EQ(runTask(useCase.call()).errorMessage(), QStringLiteral("Stream source params are required"));
    const ProviderEndpoint panel{QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("http://panel.example"), AccountSourceType::xtream};
    const Result<StreamSource> episode =
        runTask(useCase.call(StreamSourceParams{panel, QStringLiteral("series"), QStringLiteral("12"), QStringLiteral("mkv"), QStringLiteral("E1"), 1500}));
    ASSERT_TRUE(episode.isSuccess());
    // The address is built from the account, type, id and extension, with port 80 written out
    // although the account leaves it away. The duration is passed through and no headers are
    // added.
    EXPECT_EQ(episode.value()->url, QStringLiteral("http://panel.example:80/series/u/p/12.mkv"));
    EXPECT_EQ(episode.value()->durationSecs, 1500);
    EXPECT_TRUE(episode.value()->headers.isEmpty());
}

TEST(StreamSourceRegistrations, ResolutionSourcesAndNoticeDaysComeFromTheContainer)
{
    ServiceLocator& locator = ServiceLocator::instance();
    // The locator is one instance for the whole process. It is emptied before and after, so that
    // registrations neither come in from another test nor leak into one.
    locator.reset();
    registerCoreServices(locator);
    registerDataSources(locator);
    registerRepositories(locator);
    registerUseCases(locator);
    EXPECT_NE(locator.get<ResolveEndpoint>(), nullptr);
    // Two lookups must give the same object, so callers share one use case and what it holds.
    EXPECT_EQ(locator.get<GetStreamSource>(), locator.get<GetStreamSource>());
    // The store is asked for by its interface. The cast gives null if another implementation is
    // registered.
    EXPECT_NE(dynamic_cast<SecurePanelNoticeStore*>(locator.get<PanelNoticeStore>().get()), nullptr);
    locator.reset();
}

} // namespace
} // namespace tavelin
