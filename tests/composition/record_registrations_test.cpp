/*
 * Fills the process-wide service locator with the app's registrations on top of a box test
 * environment, then resolves real objects from it. The tests check two things: that resolved
 * services work together, including across a simulated restart, and that each checked type has the
 * intended lifetime, either one shared instance or a new one per request. Cached records are built
 * from a JSON object passed to the locator at the time of the request. Since the locator outlives
 * a single test, the fixture registers before each one and resets afterwards.
 */
#include "app/catalog/guide/now_next_controller.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/catalog/search/recent_searches_use_cases.h"
#include "app/composition/service_registrations.h"
#include "app/content/accounts/provider_account.h"
#include "app/content/records/cached_epg_data.h"
#include "app/core/service_locator.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::BoxTestEnvironment;
using testing::runTask;
using testing::waitUntil;

class RecordRegistrationsTest : public ::testing::Test {
protected:
    BoxTestEnvironment env;
    ServiceLocator& locator = ServiceLocator::instance();

    // Also called by hand in the middle of a test to stand for a second app start, so it expects a
    // locator that has just been reset.
    void SetUp() override
    {
        env.installAsShared();
        registerCoreServices(locator);
        registerDataSources(locator);
        registerRepositories(locator);
        registerUseCases(locator);
        registerStateHolders(locator);
    }
    void TearDown() override { locator.reset(); }
};

TEST_F(RecordRegistrationsTest, StoresAndUseCasesWorkThroughTheContainer)
{
    auto controller = locator.get<PlayerSettingsController>();
    EXPECT_EQ(locator.get<PlayerSettingsController>(), controller);
    // Loading runs asynchronously, so the test lets it finish before changing a setting, which
    // keeps the two from overlapping.
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading(); }));
    runTask(controller->setSubtitleScale(1.5));

    const TrackChoice choice{QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("sdh"), false};
    EXPECT_TRUE(runTask(locator.get<SaveTrackChoice>()->call(SaveTrackChoiceRequest{QStringLiteral("series:4"), choice})).isSuccess());
    EXPECT_TRUE(runTask(locator.get<RecordRecentSearch>()->call(QStringLiteral("Dune"))).isSuccess());

    // A new run reads everything back through the registered readers.
    locator.reset();
    // The old registrations are dropped before the environment restarts, so the reads below go
    // through newly registered services.
    env.restart();
    SetUp();
    // Only the scale differs from a default PlayerSettings, so this also fails if another setting
    // changed on the way.
    EXPECT_EQ(runTask(locator.get<LoadPlayerSettings>()->call()).value(), std::optional<PlayerSettings>(PlayerSettings().copyWith(1.5)));
    EXPECT_EQ(runTask(locator.get<LoadTrackChoice>()->call(QStringLiteral("series:4"))).value(), std::optional<TrackChoice>(choice));
    EXPECT_EQ(runTask(locator.get<GetRecentSearches>()->call()).value(), std::optional<QStringList>(QStringList{QStringLiteral("Dune")}));
    // Clearing must yield a present but empty list; an empty optional would not compare equal.
    EXPECT_EQ(runTask(locator.get<ClearRecentSearches>()->call()).value(), std::optional<QStringList>(QStringList()));
}

TEST_F(RecordRegistrationsTest, CachedAccountReaderBuildsANewRecordEachTime)
{
    const json::object stored = parseJson(QByteArray(R"({"id":"a1","name":"N","username":"u","password":"p","url":"http://x",)"
                                                      R"("createdAt":"2026-01-02T03:04:05.000Z"})"))
                                    .as_object();
    const auto first = locator.get<CachedAccount>(stored);
    const auto second = locator.get<CachedAccount>(stored);
    // Both come from the same JSON, so this compares identity, not content.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->id, QStringLiteral("a1"));
    // The JSON names no source type, and the reader must settle on xtream.
    EXPECT_EQ(first->sourceType, AccountSourceType::xtream);
    json::object missingCreation = stored;
    missingCreation.erase("createdAt");
    // The creation time is required: without it the reader throws instead of filling in a default.
    EXPECT_THROW(locator.get<CachedAccount>(missingCreation), AppError);
}

TEST_F(RecordRegistrationsTest, OneGuideServiceAndUseCaseAndANowNextControllerPerOwner)
{
    EXPECT_EQ(locator.get<PlaylistGuideService>(), locator.get<PlaylistGuideService>());
    const auto getEpg = locator.get<GetEpgUseCase>();
    EXPECT_EQ(locator.get<GetEpgUseCase>(), getEpg);
    // Calling without account info comes back as a failed result carrying a message, not as an
    // exception.
    EXPECT_EQ(runTask(getEpg->call()).errorMessage(), QStringLiteral("Account info is required"));

    const auto first = locator.get<NowNextController>();
    const auto second = locator.get<NowNextController>();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->state(), NowNextState());

    const json::object stored = parseJson(QByteArray(R"({"epgData":{"channelId":"news.uk","programs":[]},"cachedAt":5})")).as_object();
    const auto record = locator.get<CachedEpgData>(stored);
    EXPECT_NE(locator.get<CachedEpgData>(stored), record);
    EXPECT_EQ(record->epgData.channelId, QStringLiteral("news.uk"));
    // The stored number counts milliseconds, so 5 becomes the instant 5 ms after the epoch.
    EXPECT_EQ(record->cachedAt, Instant::fromMillisecondsSinceEpoch(5));
}

} // namespace
} // namespace tavelin
