/*
 * Runs the program's own account, list, configuration and subtitle clients against a locally
 * started service, so that a call the service cannot answer becomes a failing test. SetUp starts
 * the service, builds one client on its address and signs in; each test then hands that shared
 * client to the sources it needs and drives them with runTask. The account and list tests write,
 * read back and remove, so their later expectations rest on the steps before.
 */
#include "app/catalog/lists/user_list_sources.h"
#include "app/core/flavor_config.h"
#include "app/kit/config/remote_config_api.h"
#include "app/player/subtitles/online_subtitle_api.h"
#include "app/providers/accounts/backend_account_source.h"
#include "platform/backend/backend_client.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/journeys/local_services.h"
#include "tests/journeys/qt_printers.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin::testing {
namespace {

// The stand-in program, started as scripts/run starts it, answers every call
// the program's own service clients make for a signed-in user: the account
// procedures, the four user lists, the runtime configuration and the
// subtitles function. A call it lacks would answer 404 and fail here.
class StandinProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // service that did not start.
        ASSERT_TRUE(services.startService()) << services.problem().toStdString();
        client = std::make_shared<BackendClient>(BackendConfig{services.serviceUrl(), LocalServices::kPublicKey}, std::make_shared<InMemorySecureStore>());
        // Has to end before a test body starts, since the sources built there send their calls as
        // the user signed in here.
        runTask(client->auth().signInWithPassword(LocalServices::kDemoEmail, LocalServices::kDemoPassword));
    }

    // Members are destroyed in reverse order, so the fixture drops its client before the service
    // goes.
    LocalServices services;
    std::shared_ptr<BackendClient> client;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
};

TEST_F(StandinProgramTest, KeepsTheSignedInUsersProviderAccounts)
{
    BackendAccountSource accounts([this] { return client; });
    const ProviderAccount account(QStringLiteral("local-1"), QStringLiteral("Living room"),
        ProviderEndpoint(QStringLiteral("viewer"), QStringLiteral("secret"), QStringLiteral("http://panel.example"), AccountSourceType::xtream),
        systemClock()->now(), std::nullopt);
    const auto created = runTask(accounts.createAccount(RemoteAccountRow::fromAccount(account)));
    // The streamed text is evaluated only when the check fails, so error is dereferenced only for
    // a failed result.
    ASSERT_TRUE(created.success) << created.error->message().toStdString();

    const auto listed = runTask(accounts.getMyAccounts());
    ASSERT_TRUE(listed.success) << listed.error->message().toStdString();
    ASSERT_EQ(listed.data->size(), 1u);
    // A copy that can be edited. It carries the id from the service's listing, which the last-used
    // mark and the deletion below address.
    RemoteAccountRow row = listed.data->front();
    EXPECT_EQ(row.name, QStringLiteral("Living room"));

    row.name = QStringLiteral("Kitchen");
    const auto updated = runTask(accounts.updateAccount(row));
    ASSERT_TRUE(updated.success) << updated.error->message().toStdString();
    EXPECT_EQ(updated.data->name, QStringLiteral("Kitchen"));
    const auto used = runTask(accounts.updateLastUsed(row.id));
    EXPECT_TRUE(used.success) << used.error->message().toStdString();
    const auto deleted = runTask(accounts.deleteAccount(row.id));
    EXPECT_TRUE(deleted.success) << deleted.error->message().toStdString();
    EXPECT_TRUE(runTask(accounts.getMyAccounts()).data->empty());
}

TEST_F(StandinProgramTest, KeepsTheFourUserLists)
{
    const QString account = QStringLiteral("account-1");
    StreamListTable<FavoriteItem> favorites(client, logger, QStringLiteral("favorites"));
    StreamListTable<WatchLaterItem> watchLater(client, logger, QStringLiteral("watch_later"));
    // Added and removed with the same account, stream and type, which is why the list is empty
    // again afterwards.
    runTask(favorites.add(account, QStringLiteral("42"), StreamType::live));
    EXPECT_TRUE(runTask(favorites.contains(account, QStringLiteral("42"), StreamType::live)));
    runTask(favorites.remove(account, QStringLiteral("42"), StreamType::live));
    EXPECT_TRUE(runTask(favorites.load(account)).empty());
    runTask(watchLater.add(account, QStringLiteral("7"), StreamType::movie));
    EXPECT_EQ(runTask(watchLater.load(account)).size(), 1u);

    BackendContinueWatchingSource progress(client, logger);
    runTask(progress.save(account, 120, std::nullopt, QStringLiteral("7"), StreamType::movie, 5400));
    EXPECT_EQ(runTask(progress.load(account)).size(), 1u);
    runTask(progress.remove(account, {QStringLiteral("7")}, StreamType::movie));
    EXPECT_TRUE(runTask(progress.load(account)).empty());

    BackendCategoryVisibilitySource visibility(client, logger);
    // Hiding a category is stored as a row with isVisible false, so load returns one row rather
    // than none.
    runTask(visibility.save(account, QStringLiteral("3"), StreamType::live, false));
    const auto hidden = runTask(visibility.load(account));
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_FALSE(hidden.front().isVisible);
}

TEST_F(StandinProgramTest, AnswersTheRuntimeConfigurationAndTheSubtitles)
{
    // The request names the platform it runs on.
    FlavorConfig::initialize();
    RemoteConfigApi config(client, [] { return BuildIdentity{QStringLiteral("1.0.0"), 1}; });
    // Only the absence of an exception is checked; the content of the answer is not looked at.
    EXPECT_NO_THROW(runTask(config.fetchRuntimeConfig()));

    OnlineSubtitleApi subtitles(client);
    SubtitleSearchQuery query;
    query.title = QStringLiteral("Test pattern");
    query.languages = {QStringLiteral("en")};
    const QList<OnlineSubtitle> found = runTask(subtitles.search(query));
    // Has to be fatal, because first() below needs a non-empty list.
    ASSERT_FALSE(found.isEmpty());
    EXPECT_FALSE(runTask(subtitles.download(found.first())).isEmpty());
}

} // namespace
} // namespace tavelin::testing
