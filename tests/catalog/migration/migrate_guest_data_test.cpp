#include "app/catalog/migration/migrate_guest_data.h"

#include "app/providers/accounts/account_repository_impl.h"
#include "app/signin/auth_controller.h"
#include "app/storage/stored_record.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/recording_crash_reporter.h"

namespace tavelin {
namespace {

using testing::runTask;

// The guest's profile, the account repository and the four user lists over
// the real client and the service stand-in, as after a sign-in.
class MigrateGuestDataTest : public BackendFixture {
protected:
    void SetUp() override
    {
        // Comes first, because the client and the clock used below belong to the base fixture.
        BackendFixture::SetUp();
        // The reader goes into a locator shared by the whole process, which is why TearDown resets
        // it.
        registerRecordReader<CachedAccount>(ServiceLocator::instance());
        // The base fixture keeps ownership of the client, so this pointer has a deleter that does
        // nothing; a normal one would delete the client twice. It must not be used once the base
        // has let go of the client.
        shared = std::shared_ptr<BackendClient>(client.get(), [](BackendClient*) {});
        guestStore = std::make_shared<SecureGuestProfileStore>(guestSecure, clock);
        // The lambda is asked at each call and not just once, so the same session object notices
        // when a test signs in later.
        guestSession = std::make_shared<GuestSessionRepositoryImpl>(guestStore, [this] { return shared->currentUser().has_value(); });
        guestLists = std::make_shared<GuestUserLists>(guestStore);
        auto logger = std::make_shared<AppLogger>();
        // Uses the secure store of the box environment for its local copy, apart from the one that
        // holds the guest profile.
        accounts = std::make_shared<AccountRepositoryImpl>(std::make_shared<SecureAccountStore>(boxes.manager),
            std::make_shared<BackendAccountSource>([this] { return shared; }, clock), guestSession,
            [this] {
                // Looks up the user at the time of the call, since nobody is signed in yet while
                // SetUp runs. No user gives nullopt.
                const auto user = shared->currentUser();
                return user ? std::optional<QString>(user->id) : std::nullopt;
            },
            clock);
        // The use case and the four list repositories share one guest session and one set of guest
        // lists, so what a test saves as a guest is what the move reads.
        migrate = std::make_shared<MigrateGuestData>(guestSession, guestLists, guestStore, accounts,
            std::make_shared<FavoritesRepository>(std::make_shared<StreamListTable<FavoriteItem>>(shared, logger, QStringLiteral("favorites")),
                guestSession, guestLists, logger),
            std::make_shared<WatchLaterRepository>(std::make_shared<StreamListTable<WatchLaterItem>>(shared, logger, QStringLiteral("watch_later")),
                guestSession, guestLists, logger),
            std::make_shared<ContinueWatchingRepository>(std::make_shared<BackendContinueWatchingSource>(shared, logger, clock), guestSession,
                guestLists, logger),
            std::make_shared<CategoryVisibilityRepository>(std::make_shared<BackendCategoryVisibilitySource>(shared, logger, clock), guestSession,
                guestLists, logger),
            logger);
    }
    // Removes the record reader, so that it does not remain for tests that run later in the same
    // process.
    void TearDown() override { ServiceLocator::instance().reset(); }

    // A guest account, each made a minute after the one before.
    ProviderAccount guestAccount(const QString& id, const QString& url, const QString& user = QStringLiteral("user"))
    {
        // A separate minute for each account gives each its own creation time, which settles the
        // order of the move: the account saved last is handled first.
        clock->advance(std::chrono::minutes(1));
        const ProviderAccount account(id, QStringLiteral("Panel ") + id, ProviderEndpoint(user, QStringLiteral("pass"), url, AccountSourceType::xtream),
            clock->now(), std::nullopt);
        EXPECT_TRUE(runTask(guestSession->saveGuestAccount(account)).isSuccess());
        return account;
    }
    void guestFavorite(const QString& accountId, const QString& streamId, StreamType type = StreamType::movie)
    {
        // One second apart, so favourites have a definite order too. Saved as 3, 2, 1, they load
        // newest first as 1, 2, 3.
        clock->advance(std::chrono::seconds(1));
        EXPECT_TRUE(runTask(guestLists->saveGuestStreamItem<FavoriteItem>(GuestStreamList::favorites(), accountId, streamId, type)).isSuccess());
    }
    // One entry in each of the other three lists.
    void guestListsOf(const QString& accountId)
    {
        EXPECT_TRUE(runTask(guestLists->saveGuestStreamItem<WatchLaterItem>(GuestStreamList::watchLater(), accountId, QStringLiteral("w1"),
                                StreamType::series))
                        .isSuccess());
        // The values come back in the service row as duration 120, series_id s9, stream_id e1 and
        // total_duration 2400.
        EXPECT_TRUE(runTask(guestLists->saveGuestProgress(accountId, 120, QStringLiteral("s9"), QStringLiteral("e1"), StreamType::series, 2400)).isSuccess());
        // Hidden and not visible, so the test can tell that the stored value was moved and not a
        // default.
        EXPECT_TRUE(runTask(guestLists->saveGuestCategoryVisibility(accountId, QStringLiteral("c4"), StreamType::live, false)).isSuccess());
    }
    // A row of the service's own account list for the signed-in user.
    void serviceAccount(const QString& id, const QString& url, const QString& user = QStringLiteral("user"))
    {
        // Puts the row straight into the table, so it does not appear among the create_account
        // calls that tests count. The row belongs to userId, and the tests call this after
        // signIn().
        standin.putRow(QStringLiteral("accounts"),
            json::object{{"id", toJsonString(id)}, {"user_id", toJsonString(userId)}, {"name", "Mine"}, {"username", toJsonString(user)},
                {"password", "pass"}, {"url", toJsonString(url)}, {"source_type", "xtream"}, {"created_at", "2026-01-01T00:00:00.000Z"},
                {"last_used_at", nullptr}});
    }
    // "account:type:stream" of every row of a service table.
    QStringList serviceRows(const QString& table) const
    {
        QStringList rows;
        for (const auto& value : standin.rows(table)) {
            const json::object& row = value.as_object();
            // The tables name their columns differently, so the keys are picked by what a row
            // contains. A hidden category then reads "svc-1:live:c4" and a favourite
            // "svc-1:movie:7".
            const char* typeKey = row.contains("content_type") ? "content_type" : "stream_type";
            const char* idKey = row.contains("category_id") ? "category_id" : "stream_id";
            rows.append(fromJsonString(row.at("account_id").as_string()) + u':' + fromJsonString(row.at(typeKey).as_string()) + u':'
                + fromJsonString(row.at(idKey).as_string()));
        }
        // Sorted, so a comparison does not depend on the order in which rows were written.
        // Expected lists have to be in sorted order as well.
        rows.sort();
        return rows;
    }
    QStringList guestAccountIds()
    {
        const Result<std::vector<ProviderAccount>> loaded = runTask(guestSession->loadGuestAccounts());
        QStringList ids;
        for (const auto& account : *loaded.value()) ids.append(account.id());
        return ids;
    }
    int guestEntriesOf(const QString& accountId)
    {
        // Counts across all four lists, since an account's entries can be in any of them. The
        // account id is captured by value because the function is handed to the store.
        std::function<int(const GuestProfile&)> count = [accountId](const GuestProfile& profile) {
            int n = 0;
            for (const auto* list : {&profile.favorites, &profile.watchLater, &profile.continueWatching, &profile.categoryVisibility}) {
                for (const auto& entry : *list) n += fromJsonString(entry.at("account_id").as_string()) == accountId ? 1 : 0;
            }
            return n;
        };
        return runTask(guestStore->read<int>(std::move(count)));
    }
    QString serviceIdOf(const QString& url) const
    {
        for (const auto& row : standin.rows(QStringLiteral("accounts"))) {
            // Compares the address exactly as the row holds it, so the caller must use the same
            // spelling, down to a closing slash.
            if (row.at("url") == json::value(toJsonString(url))) return fromJsonString(row.at("id").as_string());
        }
        // An empty id stands for no such account; a test that builds expected rows from it would
        // then fail on the comparison.
        return {};
    }
    Result<GuestMigrationResult> run() { return runTask(migrate->call()); }

    testing::BoxTestEnvironment boxes;
    // Separate from boxes.secureStore, so a test can make the local account copy fail while the
    // guest profile stays readable.
    std::shared_ptr<InMemorySecureStore> guestSecure = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<BackendClient> shared;
    std::shared_ptr<SecureGuestProfileStore> guestStore;
    std::shared_ptr<GuestSessionRepositoryImpl> guestSession;
    std::shared_ptr<GuestUserLists> guestLists;
    std::shared_ptr<AccountRepositoryImpl> accounts;
    std::shared_ptr<MigrateGuestData> migrate;
    testing::LogCapture log;
};

// Goes through AuthController, with only this one use case filled in. An empty profile is a
// complete success with nothing moved, not an error.
TEST_F(MigrateGuestDataTest, AProfileWithoutAccountsMovesNothing)
{
    signIn();
    AuthController::UseCases useCases;
    useCases.migrateGuestData = migrate;
    AuthController controller(useCases, std::make_shared<NoopAnalytics>());
    const Result<GuestMigrationResult> result = runTask(controller.migrateGuestData());
    // A default result stands for no accounts, no entries and no failed account.
    EXPECT_EQ(result, Result<GuestMigrationResult>::success(GuestMigrationResult{}));
    EXPECT_TRUE(result.value()->isComplete());
    EXPECT_TRUE(standin.calls(QStringLiteral("create_account")).isEmpty());
    EXPECT_TRUE(std::holds_alternative<AuthInitial>(controller.state())) << "the move publishes no state";
}

// The service keeps the address in its own spelling; it is still the same
// account, so no second one is made (and none at every later sign-in).
TEST_F(MigrateGuestDataTest, AGuestAccountOfAnEndpointTheServiceHasMovesIntoThatAccount)
{
    const ProviderAccount guest = guestAccount(QStringLiteral("g1"), QStringLiteral("http://panel.example:8080"));
    guestFavorite(QStringLiteral("g1"), QStringLiteral("7"));
    guestFavorite(QStringLiteral("g1"), QStringLiteral("8"), StreamType::series);
    guestListsOf(QStringLiteral("g1"));
    signIn();
    serviceAccount(QStringLiteral("svc-1"), QStringLiteral("HTTP://Panel.Example:8080/"));

    // One account and five entries: two favourites, and one each of watch later, progress and
    // category visibility. The empty list means that no account was left behind.
    EXPECT_EQ(run(), Result<GuestMigrationResult>::success(GuestMigrationResult{1, 5, {}}));
    EXPECT_TRUE(standin.calls(QStringLiteral("create_account")).isEmpty());
    // The rows carry the service's account id in place of the guest's "g1"; with the old id they
    // would belong to no account of the user.
    EXPECT_EQ(serviceRows(QStringLiteral("favorites")), (QStringList{QStringLiteral("svc-1:movie:7"), QStringLiteral("svc-1:series:8")}));
    EXPECT_EQ(serviceRows(QStringLiteral("watch_later")), QStringList{QStringLiteral("svc-1:series:w1")});
    EXPECT_EQ(serviceRows(QStringLiteral("continue_watching")), QStringList{QStringLiteral("svc-1:series:e1")});
    EXPECT_EQ(serviceRows(QStringLiteral("category_visibility")), QStringList{QStringLiteral("svc-1:live:c4")});
    const json::object progress = standin.rows(QStringLiteral("continue_watching"))[0].as_object();
    EXPECT_EQ(progress.at("duration"), json::value(120));
    EXPECT_EQ(progress.at("series_id"), json::value("s9"));
    EXPECT_EQ(progress.at("total_duration"), json::value(2400));
    EXPECT_EQ(standin.rows(QStringLiteral("category_visibility"))[0].at("is_visible"), json::value(false));
    // The guest copy goes only after a complete move, and its entries go with the account.
    EXPECT_TRUE(guestAccountIds().isEmpty());
    EXPECT_EQ(guestEntriesOf(QStringLiteral("g1")), 0);

    // Running it again finds nothing left to move.
    EXPECT_EQ(run(), Result<GuestMigrationResult>::success(GuestMigrationResult{}));
}

// The two addresses differ only in the closing slash, so they have to end up as one account.
TEST_F(MigrateGuestDataTest, TwoGuestAccountsOfOneEndpointMeetInOneNewServiceAccount)
{
    guestAccount(QStringLiteral("g1"), QStringLiteral("http://panel.example"));
    guestFavorite(QStringLiteral("g1"), QStringLiteral("1"));
    guestAccount(QStringLiteral("g2"), QStringLiteral("http://panel.example/"));
    guestFavorite(QStringLiteral("g2"), QStringLiteral("2"));
    signIn();

    // Both guest accounts count as moved, although only one account was made on the service.
    EXPECT_EQ(run(), Result<GuestMigrationResult>::success(GuestMigrationResult{2, 2, {}}));
    ASSERT_EQ(standin.calls(QStringLiteral("create_account")).size(), 1) << "the second one matches the reloaded list";
    const QString created = fromJsonString(standin.rows(QStringLiteral("accounts"))[0].at("id").as_string());
    // The newer account, g2, is handled first, so its id is the one that could have been carried
    // over by mistake.
    EXPECT_NE(created, QStringLiteral("g2")) << "the service gives its own id";
    // Each guest account had one favourite, and both are now under the same new id.
    EXPECT_EQ(serviceRows(QStringLiteral("favorites")), (QStringList{created + QStringLiteral(":movie:1"), created + QStringLiteral(":movie:2")}));
    EXPECT_TRUE(guestAccountIds().isEmpty());
}

// An entry is matched by type and stream id together, so a film and a series that share the id 5
// are two entries.
TEST_F(MigrateGuestDataTest, EntriesTheServiceAccountHasAreSkippedAndNotCounted)
{
    guestAccount(QStringLiteral("g1"), QStringLiteral("http://panel.example"));
    guestFavorite(QStringLiteral("g1"), QStringLiteral("5"));
    guestFavorite(QStringLiteral("g1"), QStringLiteral("5"), StreamType::series);
    signIn();
    serviceAccount(QStringLiteral("svc-1"), QStringLiteral("http://panel.example"));
    // The same film as the guest's first favourite, already present on the service.
    standin.putRow(QStringLiteral("favorites"), json::object{{"id", "f-1"}, {"user_id", toJsonString(userId)}, {"account_id", "svc-1"},
                                                    {"stream_id", "5"}, {"stream_type", "movie"}, {"created_at", "2026-01-01T00:00:00Z"}});

    // The series of the same id is another entry, and is moved.
    EXPECT_EQ(run(), Result<GuestMigrationResult>::success(GuestMigrationResult{1, 1, {}}));
    // The film is there once and not twice. The result above counts only the series, so one
    // account and one entry.
    EXPECT_EQ(serviceRows(QStringLiteral("favorites")), (QStringList{QStringLiteral("svc-1:movie:5"), QStringLiteral("svc-1:series:5")}));
}

// Stops the move of one account partway and checks that the other still goes through. Nothing of
// the stopped account is removed from the guest profile, so no entry can be lost.
TEST_F(MigrateGuestDataTest, ARefusedWriteKeepsThatGuestAccountWhole)
{
    // Processed newest first: "refused" before "fine".
    guestAccount(QStringLiteral("fine"), QStringLiteral("http://fine.example"));
    guestFavorite(QStringLiteral("fine"), QStringLiteral("9"));
    guestAccount(QStringLiteral("refused"), QStringLiteral("http://refused.example"));
    // Saved in the order 3, 2, 1, so that the newest is 1 and the refused one, 3, comes last of
    // the three.
    for (const char* id : {"3", "2", "1"}) guestFavorite(QStringLiteral("refused"), QString::fromLatin1(id));
    guestListsOf(QStringLiteral("refused"));
    signIn();
    // The service refuses the third favourite of the loaded order (newest first: 1, 2, 3).
    testing::StandinTable favorites;
    favorites.ownerColumn = QStringLiteral("user_id");
    favorites.uniqueKeys = {{QStringLiteral("user_id"), QStringLiteral("account_id"), QStringLiteral("stream_type"), QStringLiteral("stream_id")}};
    favorites.insertTimestamps = {QStringLiteral("created_at")};
    // Refuses only stream 3, whatever the account, so the favourite with id 9 is still accepted.
    favorites.canWrite = [](const json::object& row, const std::optional<QString>&) { return jsonTextMember(row, "stream_id") != u"3"; };
    standin.defineTable(QStringLiteral("favorites"), favorites);

    const Result<GuestMigrationResult> result = run();
    // Only "fine" counts, with its one favourite. The two favourites already written for "refused"
    // are not counted, because that account did not move completely.
    EXPECT_EQ(result, Result<GuestMigrationResult>::success(GuestMigrationResult{1, 1, {QStringLiteral("refused")}}));
    EXPECT_FALSE(result.value()->isComplete());
    // The service has an account for this address although the move failed, so the account is made
    // before its entries are written.
    const QString refusedId = serviceIdOf(QStringLiteral("http://refused.example"));
    const QString fineId = serviceIdOf(QStringLiteral("http://fine.example"));
    // Rows written before the refusal stay on the service. A later run can skip them, as it does
    // with any entry that the service account already has.
    QStringList written{fineId + QStringLiteral(":movie:9"), refusedId + QStringLiteral(":movie:1"), refusedId + QStringLiteral(":movie:2")};
    written.sort();
    EXPECT_EQ(serviceRows(QStringLiteral("favorites")), written);
    EXPECT_TRUE(serviceRows(QStringLiteral("watch_later")).isEmpty()) << "nothing after the refused write";
    EXPECT_EQ(guestAccountIds(), QStringList{QStringLiteral("refused")});
    // Three favourites and one entry in each of the other three lists: all six are still there,
    // including the two that reached the service.
    EXPECT_EQ(guestEntriesOf(QStringLiteral("refused")), 6);
}

// Without the list of service accounts the move cannot tell whether an endpoint is already there,
// and going on could make a second account for it. It therefore has to fail as a whole and not
// report one failed account.
TEST_F(MigrateGuestDataTest, AServiceAccountListThatCannotBeReadFailsTheMoveBeforeAnyWrite)
{
    guestAccount(QStringLiteral("g1"), QStringLiteral("http://panel.example"));
    guestFavorite(QStringLiteral("g1"), QStringLiteral("1"));
    signIn();
    // Neither the service nor the local copy can answer.
    standin.onProcedure(QStringLiteral("get_my_accounts"),
        [](const testing::StandinCall&) { return testing::StandinReply::error(500, QStringLiteral("XX000"), QStringLiteral("down")); });
    // Set after the guest data has been saved. It affects only the local account copy, because the
    // guest profile is in another store.
    boxes.secureStore->setAllFailing(true);

    const Result<GuestMigrationResult> result = run();
    EXPECT_FALSE(result.isSuccess());
    // The failure has to carry a message, though its wording is left open.
    EXPECT_FALSE(result.errorMessage().isEmpty());
    EXPECT_TRUE(standin.calls(QStringLiteral("create_account")).isEmpty());
    EXPECT_TRUE(standin.rows(QStringLiteral("favorites")).empty());
    // The guest account and its one favourite are untouched, so the move can be tried again later.
    EXPECT_EQ(guestAccountIds(), QStringList{QStringLiteral("g1")});
    EXPECT_EQ(guestEntriesOf(QStringLiteral("g1")), 1);
}

} // namespace
} // namespace tavelin
