/*
 * Checks how a playlist address and a portal address are each turned into a ServerInfo, and that
 * the services behind them are single instances in the locator. The playlist test runs against a
 * scripted local HTTP server with a manual clock, so caching is judged without real waiting. The
 * portal test uses a fake portal on the same kind of server. Failed checks come back as a Result
 * with an error text.
 */
#include "app/catalog/guide/playlist_guide_service.h"
#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/sources/lineinfo/get_server_info.h"
#include "app/sources/stalker/stalker_portal_client.h"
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
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    ProviderEndpoint playlist(const char* path) const
    {
        return ProviderEndpoint(QString(), QString(), server.url(QString::fromLatin1(path)).toString(), AccountSourceType::m3u);
    }

    ScriptedHttpServer server;
    // The scheduler is built from the clock and the guide service from both, and members are built
    // in declaration order, so the clock must stay first.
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
    // The manual clock is not moved between the two checks, so both fall inside the cache window
    // and the server sees one request.
    EXPECT_EQ(server.requestCount("/list.m3u"), 1);

    // A list with a header but no entries is an error, not a success with a count of 0.
    EXPECT_EQ(runTask(playlistServerInfo(playlists, playlist("/empty.m3u"), QString())).errorMessage(), u"error_m3u_empty");
    EXPECT_EQ(runTask(playlistServerInfo(playlists, playlist("/gone.m3u"), QString())).errorMessage(),
        u"Playlist unreachable: Playlist fetch failed (403)");
}

TEST(PortalServerInfoTest, ActiveWhenTheProfileAnswers)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.listen());
    FakeStalkerPortal portal(server);
    StalkerPortalClient client(std::make_shared<AppLogger>(), std::make_shared<ManualScheduler>());
    const QString mac = QStringLiteral("00:1A:79:00:00:01");

    const Result<ServerInfo> ok = runTask(portalServerInfo(client, ProviderEndpoint(mac, QString(), portal.portalUrl(), AccountSourceType::stalker)));
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value()->status, u"Active");
    EXPECT_FALSE(ok.value()->expDate.has_value());
    EXPECT_FALSE(ok.value()->channelCount.has_value());

    // This is not the fake portal's address, so the same client that just succeeded now fails at
    // the handshake.
    const ProviderEndpoint nowhere(mac, QString(), QStringLiteral("http://portal/c"), AccountSourceType::stalker);
    EXPECT_EQ(runTask(portalServerInfo(client, nowhere)).errorMessage(), u"Portal handshake failed");
}

TEST(PlaylistAndPortalRegistrationTest, EachIsOneInstanceForTheRun)
{
    ServiceLocator& locator = ServiceLocator::instance();
    // The locator is shared by the whole process, so it is emptied here and again at the end to
    // keep registrations out of other tests.
    locator.reset();
    registerCoreServices(locator);
    registerDataSources(locator);
    EXPECT_EQ(locator.get<PlaylistGuideService>(), locator.get<PlaylistGuideService>());
    EXPECT_EQ(locator.get<StalkerPortalClient>(), locator.get<StalkerPortalClient>());
    locator.reset();
}

} // namespace
} // namespace tavelin
