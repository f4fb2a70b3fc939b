/*
 * Checks the status that a playlist address or a portal address yields, with the real services
 * talking to a scripted HTTP server. A playlist test scripts replies by path, wraps the path in an
 * endpoint, runs playlistServerInfo to its end with runTask and looks at either the ServerInfo or
 * the error text. Loaded playlists stay in the fixture's PlaylistGuideService, so request counts
 * and cachedPlaylist show what was kept. The portal test builds its own server and client, and the
 * last test works on the process-wide service locator instead of the fixture.
 */
#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/lineinfo/get_server_info.h"
#include "app/providers/stalker/stalker_portal_client.h"
#include "tests/support/fake_stalker_portal.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::FakeStalkerPortal;
using testing::ManualClock;
using testing::ManualScheduler;
using testing::runTask;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;

class PlaylistServerInfoTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test asks for a URL of a
    // server that is not listening.
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    ProviderEndpoint playlist(const char* path) const
    {
        // An m3u endpoint is told apart by its address alone, so the two leading fields stay
        // empty; the portal test puts the MAC address in the first of them.
        return ProviderEndpoint(QString(), QString(), server.url(QString::fromLatin1(path)).toString(), AccountSourceType::m3u);
    }

    ScriptedHttpServer server;
    // Members are initialised in the order they are declared: the scheduler is built from the
    // clock and the service from both, so moving one of these lines up would hand over an empty
    // pointer.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
    PlaylistGuideService playlists{std::make_shared<AppLogger>(), clock, scheduler};
};

TEST_F(PlaylistServerInfoTest, ChannelsEmptyAndUnreachable)
{
    server.on("/list.m3u", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1,A\nhttp://a/1\n#EXTINF:-1,B\nhttp://a/2\n"));
    server.on("/empty.m3u", ScriptedResponse::text("#EXTM3U\n"));
    server.on("/gone.m3u", ScriptedResponse::statusOnly(403));

    const Result<ServerInfo> ok = runTask(playlistServerInfo(playlists, playlist("/list.m3u"), QStringLiteral("Uncategorized")));
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value()->status, u"Active");
    EXPECT_EQ(ok.value()->channelCount, 2);
    // A second check within two minutes uses the copy just loaded.
    runTask(playlistServerInfo(playlists, playlist("/list.m3u"), QStringLiteral("Uncategorized")));
    EXPECT_EQ(server.requestCount("/list.m3u"), 1);

    // An empty list gives a bare message key, while a failed fetch gives a sentence that ends in
    // the HTTP status, here the scripted 403.
    EXPECT_EQ(runTask(playlistServerInfo(playlists, playlist("/empty.m3u"), QString())).errorMessage(), u"error_m3u_empty");
    EXPECT_EQ(runTask(playlistServerInfo(playlists, playlist("/gone.m3u"), QString())).errorMessage(),
        u"Playlist unreachable: Playlist fetch failed (403)");
}

TEST_F(PlaylistServerInfoTest, BodiesTooShortForAPlaylistAreAnEmptyPlaylist)
{
    // The three bodies are 0, 2 and 5 bytes long, too short to hold even "#EXTINF". Their JSON
    // type does not matter here, while the longer JSON reply in the next test is refused with its
    // type in the message.
    server.on("/empty", ScriptedResponse::text(""));
    server.on("/object", ScriptedResponse::json("{}"));
    server.on("/null", ScriptedResponse::json("null\n"));
    for (const char* path : {"/empty", "/object", "/null"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(runTask(playlistServerInfo(playlists, playlist(path), QString())).errorMessage(), u"error_m3u_empty");
    }
}

TEST_F(PlaylistServerInfoTest, TextThatIsNoPlaylistIsAFailureNotAStream)
{
    server.on("/page", ScriptedResponse::html("<html><body><h1>Account suspended</h1></body></html>"));
    server.on("/error", ScriptedResponse::json(R"({"error":"invalid token"})"));
    // The last argument leaves the content type empty, which the message must put into words
    // instead of printing empty brackets.
    server.on("/urls.txt", ScriptedResponse::text("http://a/1\nhttp://a/2\n", 200, QByteArray()));
    const std::pair<const char*, const char*> cases[] = {
        {"/page", "Playlist unreachable: Playlist is not an M3U list (text/html)"},
        {"/error", "Playlist unreachable: Playlist is not an M3U list (application/json)"},
        {"/urls.txt", "Playlist unreachable: Playlist is not an M3U list (no content type)"},
    };
    for (const auto& [path, failure] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(runTask(playlistServerInfo(playlists, playlist(path), QString())).errorMessage(), QString::fromLatin1(failure));
        // A refused body must leave nothing under the account key, or a later lookup would be
        // answered with a playlist that never existed.
        EXPECT_FALSE(playlists.cachedPlaylist(playlist(path).accountKey()).has_value());
    }
}

TEST_F(PlaylistServerInfoTest, MediaRepliesAreOneStreamWithoutReadingThem)
{
    // A live stream behind an address without an extension: its body never ends.
    ScriptedResponse live = ScriptedResponse::text(QByteArray(64 * 1024, '\x47'), 200, "video/mp2t");
    // The reply stalls after 1024 of its 65536 bytes, so code that waited for the whole body would
    // not finish; the content type has to settle the matter.
    live.stallAfter = 1024;
    server.on("/user/pass/1234", live);
    server.on("/radio", ScriptedResponse::text(QByteArray(2048, '\xff'), 200, "audio/mpeg"));
    // Playlist types are read as playlists; a plain list of addresses in one
    // is opened by the player as it is.
    server.on("/list", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1,A\nhttp://a/1\n", 200, "audio/x-mpegurl"));
    server.on("/station.m3u", ScriptedResponse::text("http://radio.example/stream\n", 200, "audio/x-mpegurl"));

    for (const char* path : {"/user/pass/1234", "/radio", "/station.m3u"}) {
        SCOPED_TRACE(path);
        const Result<ServerInfo> line = runTask(playlistServerInfo(playlists, playlist(path), QString()));
        ASSERT_TRUE(line.isSuccess()) << line.errorMessage().toStdString();
        EXPECT_EQ(line.value()->channelCount, 1);
        EXPECT_EQ(playlists.cachedPlaylist(playlist(path).accountKey())->result.channels[0].url, playlist(path).url());
    }
    // Same content type as /station.m3u, but this body has an #EXTINF entry, so the channel
    // address comes from inside the list.
    EXPECT_EQ(runTask(playlists.fetchPlaylist(QStringLiteral("key"), playlist("/list").url(), QString())).channels[0].url, u"http://a/1");
}

TEST(PortalServerInfoTest, ActiveWhenTheProfileAnswers)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.listen());
    // Takes the server by reference, so it is declared after it and destroyed before it.
    FakeStalkerPortal portal(server);
    StalkerPortalClient client(std::make_shared<AppLogger>(), std::make_shared<ManualScheduler>());
    const QString mac = QStringLiteral("00:1A:79:00:00:01");

    const Result<ServerInfo> ok = runTask(portalServerInfo(client, ProviderEndpoint(mac, QString(), portal.portalUrl(), AccountSourceType::stalker)));
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value()->status, u"Active");
    // An answering portal yields a status only; expiry and channel count stay unset instead of
    // turning into zero or empty text.
    EXPECT_FALSE(ok.value()->expDate.has_value());
    EXPECT_FALSE(ok.value()->channelCount.has_value());

    // This address is not the scripted server. The client is the one that just succeeded, so an
    // earlier good handshake must not cover for another portal.
    const ProviderEndpoint nowhere(mac, QString(), QStringLiteral("http://portal/c"), AccountSourceType::stalker);
    EXPECT_EQ(runTask(portalServerInfo(client, nowhere)).errorMessage(), u"Portal handshake failed");
}

TEST(PlaylistAndPortalRegistrationTest, EachIsOneInstanceForTheRun)
{
    ServiceLocator& locator = ServiceLocator::instance();
    // The locator outlives a single test: the first reset drops registrations left by others, the
    // last one leaves none behind.
    locator.reset();
    registerCoreServices(locator);
    registerDataSources(locator);
    EXPECT_EQ(locator.get<PlaylistGuideService>(), locator.get<PlaylistGuideService>());
    EXPECT_EQ(locator.get<StalkerPortalClient>(), locator.get<StalkerPortalClient>());
    locator.reset();
}

} // namespace
} // namespace tavelin
