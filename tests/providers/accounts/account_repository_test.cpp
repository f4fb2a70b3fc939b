#include "app/providers/accounts/account_repository_impl.h"
#include "app/storage/stored_record.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/recording_crash_reporter.h"

#include <QDir>
#include <QFileInfo>

namespace tavelin {
namespace {

using testing::runTask;

// Wires the repository by hand in SetUp. Tests that need the local store opened afresh replace
// local and repository with new objects, and the new repository then starts without a kept list.
class AccountRepositoryTest : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        registerRecordReader<CachedAccount>(ServiceLocator::instance());
        // The empty deleter leaves ownership with the fixture's own client. This pointer only
        // satisfies the interface and must not be used after that client is gone.
        shared = std::shared_ptr<BackendClient>(client.get(), [](BackendClient*) {});
        local = std::make_shared<SecureAccountStore>(boxes.manager);
        guestStore = std::make_shared<SecureGuestProfileStore>(std::make_shared<InMemorySecureStore>(), clock);
        // The session asks for the current user through a callback when it needs to know, so a
        // signIn() made after SetUp still takes effect.
        guest = std::make_shared<GuestSessionRepositoryImpl>(guestStore, [this] { return shared->currentUser().has_value(); });
        repository = std::make_unique<AccountRepositoryImpl>(local, std::make_shared<BackendAccountSource>([this] { return shared; }, clock), guest,
            [this] {
                const auto user = shared->currentUser();
                return user ? std::optional<QString>(user->id) : std::nullopt;
            },
            clock);
    }

    // A row of the service's table for the signed-in user.
    void serviceRow(const QString& id, const QString& name)
    {
        // The address is derived from the id, and the user name, password and creation time are
        // fixed. localCopy fills in the same values, so a service row and a local record with
        // equal ids and names describe the same account. The row starts with no last-used time.
        standin.putRow(QStringLiteral("accounts"),
            json::object{{"id", toJsonString(id)}, {"user_id", toJsonString(userId)}, {"name", toJsonString(name)}, {"username", "u"},
                {"password", "p"}, {"url", toJsonString(QStringLiteral("http://") + id + QStringLiteral(".example"))}, {"source_type", "xtream"},
                {"created_at", "2026-01-01T00:00:00.000Z"}, {"last_used_at", nullptr}});
    }
    // Returns a copy, so changing it does not alter the service until it is put back with putRow.
    // An unknown id gives an empty object.
    json::object serviceRowOf(const QString& id) const
    {
        for (const auto& row : standin.rows(QStringLiteral("accounts"))) {
            if (row.at("id") == json::value(toJsonString(id))) return row.as_object();
        }
        return {};
    }
    // Writes straight to the store, past the repository, so it causes no request to the service
    // and leaves a list the repository has kept as it was.
    void localCopy(const QString& id, const QString& name)
    {
        CachedAccount account;
        account.id = id;
        account.name = name;
        account.username = QStringLiteral("u");
        account.password = QStringLiteral("p");
        account.url = QStringLiteral("http://") + id + QStringLiteral(".example");
        account.createdAt = Instant::parseIso8601(u"2026-01-01T00:00:00.000Z").value();
        runTask(local->save(userId, account));
    }
    QStringList localIds()
    {
        QStringList ids;
        for (const auto& account : runTask(local->readAll(userId))) ids.append(account.id);
        return ids;
    }
    // A result without a value gives an empty list, just like a success with no accounts. Tests
    // that must tell the two apart check isSuccess() or errorMessage() as well.
    static QStringList idsOf(const Result<std::vector<ProviderAccount>>& result)
    {
        QStringList ids;
        if (result.value()) {
            for (const auto& account : *result.value()) ids.append(account.id());
        }
        return ids;
    }
    // Comparing the size before and after a call shows whether the box file was written to. A file
    // that does not exist counts as 0.
    qint64 localBoxSize() const { return QFileInfo(boxes.pathOf(QStringLiteral("CachedAccount_") + userId)).size(); }
    int backendLoads() const { return standin.calls(QStringLiteral("get_my_accounts")).size(); }

    // Declared ahead of the stores and the repository built on it, so it is destroyed after them.
    testing::BoxTestEnvironment boxes;
    std::shared_ptr<BackendClient> shared;
    std::shared_ptr<SecureAccountStore> local;
    std::shared_ptr<SecureGuestProfileStore> guestStore;
    std::shared_ptr<GuestSessionRepositoryImpl> guest;
    std::unique_ptr<AccountRepositoryImpl> repository;
    testing::LogCapture log;
};

TEST_F(AccountRepositoryTest, ConcurrentReadsShareOneLoadAndTheListIsKeptFor20Seconds)
{
    signIn();
    serviceRow(QStringLiteral("a"), QStringLiteral("A"));
    // Both reads are started before either is awaited, so the second finds the first still loading
    // and must join it.
    auto first = repository->getAllAccounts();
    auto second = repository->getAllAccounts();
    EXPECT_EQ(idsOf(runTask(std::move(first))), QStringList{QStringLiteral("a")});
    EXPECT_EQ(idsOf(runTask(std::move(second))), QStringList{QStringLiteral("a")});
    EXPECT_EQ(backendLoads(), 1);

    // The age counts from the load, not from the last read. At 5 s the list is still kept, and
    // that read does not renew it: otherwise the list would be only 15 s old at the next step, and
    // no second load would follow. At 5 + 15 = 20 s exactly it has already expired.
    clock->advance(std::chrono::seconds(5));
    runTask(repository->getAllAccounts());
    EXPECT_EQ(backendLoads(), 1);
    clock->advance(std::chrono::seconds(15));
    runTask(repository->getAllAccounts());
    EXPECT_EQ(backendLoads(), 2) << "20 s after it was kept the list is loaded again";
}

TEST_F(AccountRepositoryTest, ALoadThatAChangeOvertookIsHandedOutButNotKept)
{
    signIn();
    serviceRow(QStringLiteral("a"), QStringLiteral("A"));
    // The 200 ms delay holds the answer back long enough for invalidate() to be called in the
    // middle of the load.
    standin.setFailure(testing::StandinFailure::slow, "/rest/v1/rpc/get_my_accounts", Milliseconds(200));
    auto loading = repository->getAllAccounts();
    // Waiting until the request has arrived makes sure that the change overtakes a load under way,
    // not one that has yet to ask the service.
    ASSERT_TRUE(eventually([&] { return backendLoads() == 1; }));
    repository->invalidate();
    EXPECT_EQ(idsOf(runTask(std::move(loading))), QStringList{QStringLiteral("a")});
    standin.setFailure(testing::StandinFailure::none);
    // Had the overtaken list been kept, this read would be answered from it and the count would
    // stay at 1. Its caller still got the list, but a later reader must not see data from before
    // the change.
    runTask(repository->getAllAccounts());
    EXPECT_EQ(backendLoads(), 2);
}

TEST_F(AccountRepositoryTest, TheServiceWinsAndTheLocalCopyFollowsIt)
{
    signIn();
    serviceRow(QStringLiteral("a"), QStringLiteral("A"));
    serviceRow(QStringLiteral("b"), QStringLiteral("B new"));
    // The two local records cover both kinds of difference: b exists on both sides under another
    // name and must be overwritten, while c is unknown to the service and must disappear.
    localCopy(QStringLiteral("b"), QStringLiteral("B old"));
    localCopy(QStringLiteral("c"), QStringLiteral("C"));

    EXPECT_EQ(idsOf(runTask(repository->getAllAccounts())), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QStringList ids = localIds();
    // Sorted because the order of the local store is not what is being checked here.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(runTask(local->findById(userId, QStringLiteral("b")))->name, QStringLiteral("B new"));

    // The same list again writes nothing.
    const qint64 size = localBoxSize();
    // Without this the kept list would answer, and an unchanged file size would prove nothing. The
    // load count of 2 confirms that the service was really asked again.
    repository->invalidate();
    runTask(repository->getAllAccounts());
    EXPECT_EQ(backendLoads(), 2);
    EXPECT_EQ(localBoxSize(), size);
}

TEST_F(AccountRepositoryTest, WithoutTheServiceTheLocalCopyAnswersAndWithoutEitherTheStorageFailureDoes)
{
    signIn();
    localCopy(QStringLiteral("x"), QStringLiteral("X"));
    localCopy(QStringLiteral("y"), QStringLiteral("Y"));
    standin.setFailure(testing::StandinFailure::serverError);
    EXPECT_EQ(idsOf(runTask(repository->getAllAccounts())), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));

    // A box key that cannot be read: the service still answers...
    testing::BoxTestEnvironment broken;
    // Puts text that is no key in the place where the box manager looks for its key, so that no
    // box can be opened through this manager.
    broken.secureStore->seed(SecureBoxManager::kKeyItemName, QStringLiteral("not a key"));
    local = std::make_shared<SecureAccountStore>(broken.manager);
    repository = std::make_unique<AccountRepositoryImpl>(local, std::make_shared<BackendAccountSource>([this] { return shared; }, clock), guest,
        [this] { return std::optional<QString>(userId); }, clock);
    standin.setFailure(testing::StandinFailure::none);
    serviceRow(QStringLiteral("a"), QStringLiteral("A"));
    EXPECT_EQ(idsOf(runTask(repository->getAllAccounts())), QStringList{QStringLiteral("a")});
    EXPECT_EQ(log.linesContaining(QStringLiteral("Local account cache unavailable, remote result still used")).size(), 1);
    // ...and when it does not either, the storage failure is the answer.
    repository->invalidate();
    // The list just loaded was dropped above, so the repository has neither a kept list, nor the
    // service, nor a local store to answer from.
    standin.setFailure(testing::StandinFailure::unreachable);
    EXPECT_EQ(runTask(repository->getAllAccounts()).errorMessage(), QStringLiteral("home_error_secure_storage_unavailable"));
}

TEST_F(AccountRepositoryTest, AGuestNeverReachesTheService)
{
    ASSERT_TRUE(runTask(guest->startGuestSession()).isSuccess());
    // Cleared after the session has started, so the final check covers just the account calls that
    // follow.
    standin.clearRequests();
    const ProviderAccount account(QStringLiteral("g1"), QStringLiteral("Guest"),
        ProviderEndpoint(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("http://g.example"), AccountSourceType::xtream), clock->now(), std::nullopt);
    EXPECT_TRUE(runTask(repository->addAccount(account)).isSuccess());
    EXPECT_TRUE(runTask(repository->updateAccount(account.copyWith(QStringLiteral("Renamed")))).isSuccess());
    // A guest's account gets its stamp from the same clock as a signed-in user's, and the result
    // carries the stamped account.
    const auto selected = runTask(repository->markLastUsed(QStringLiteral("g1")));
    EXPECT_EQ(selected.value()->lastUsedAt(), clock->now());
    const auto listed = runTask(repository->getAllAccounts());
    ASSERT_EQ(listed.value()->size(), 1U);
    EXPECT_EQ(listed.value()->at(0).name(), QStringLiteral("Renamed"));
    EXPECT_TRUE(runTask(repository->deleteAccount(QStringLiteral("g1"))).isSuccess());
    EXPECT_TRUE(runTask(repository->getAllAccounts()).value()->empty());
    EXPECT_TRUE(standin.requests().isEmpty());
}

TEST_F(AccountRepositoryTest, NobodySignedInHasNoAccountsAndCannotWrite)
{
    // Reading with nobody signed in is a success with an empty list, whereas the writes below are
    // failures with a text. Callers can therefore show an empty list without treating it as an
    // error.
    EXPECT_TRUE(runTask(repository->getAllAccounts()).value()->empty());
    const ProviderAccount account(QStringLiteral("1"), QStringLiteral("A"),
        ProviderEndpoint(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("http://a.example"), AccountSourceType::m3u), clock->now(), std::nullopt);
    EXPECT_EQ(runTask(repository->addAccount(account)).errorMessage(), QStringLiteral("Failed to save account: Exception: User not authenticated"));
    EXPECT_EQ(runTask(repository->markLastUsed(QStringLiteral("1"))).errorMessage(), QStringLiteral("Not authenticated"));
}

TEST_F(AccountRepositoryTest, AnAddedAccountKeepsItsLocalIdUntilTheNextLoadBringsTheServicesRow)
{
    signIn();
    const ProviderAccount account(QStringLiteral("1700000000000"), QStringLiteral("Mine"),
        ProviderEndpoint(QStringLiteral("me"), QStringLiteral("pw"), QStringLiteral("http://mine.example"), AccountSourceType::stalker), clock->now(), std::nullopt);
    // The result keeps the id the caller made up, although the service gives its row an id of its
    // own. That id is provisional: after the next load it no longer names an account.
    EXPECT_EQ(runTask(repository->addAccount(account)).value()->id(), account.id());
    const auto calls = standin.calls(QStringLiteral("create_account"));
    ASSERT_EQ(calls.size(), 1);
    // The request carries no id, which leaves the choice to the service.
    EXPECT_FALSE(calls[0].body.as_object().contains("p_id"));
    EXPECT_EQ(calls[0].body.at("p_source_type"), json::value("stalker"));
    EXPECT_EQ(localIds(), QStringList{account.id()});

    const auto listed = runTask(repository->getAllAccounts());
    ASSERT_EQ(listed.value()->size(), 1U);
    // The load replaces the provisional record instead of adding a second one: the local store
    // ends with one account, under the service's id.
    EXPECT_NE(listed.value()->at(0).id(), account.id());
    EXPECT_EQ(localIds(), QStringList{listed.value()->at(0).id()});
}

TEST_F(AccountRepositoryTest, MarkingLastUsedStampsTheServiceInUtcAndTheLocalCopy)
{
    signIn();
    serviceRow(QStringLiteral("a"), QStringLiteral("A"));
    // Loading first creates the local record that markLastUsed needs to find. Row b further down
    // skips this step and so ends in a failure.
    runTask(repository->getAllAccounts());
    // Moves the clock on so that the stamp cannot be mistaken for the time of the load.
    clock->advance(std::chrono::minutes(3));
    const auto marked = runTask(repository->markLastUsed(QStringLiteral("a")));
    ASSERT_TRUE(marked.isSuccess()) << marked.errorMessage().toStdString();
    EXPECT_EQ(marked.value()->lastUsedAt(), clock->now());
    // The service, the local record and the returned account must all hold the same instant. The
    // service gets it as ISO 8601 text, and the closing Z marks it as UTC, so that stamps from
    // devices in different time zones can be compared.
    EXPECT_EQ(serviceRowOf(QStringLiteral("a")).at("last_used_at"), json::value(toJsonString(clock->now().toIso8601())));
    EXPECT_TRUE(serviceRowOf(QStringLiteral("a")).at("last_used_at").as_string().ends_with("Z"));
    EXPECT_EQ(runTask(local->findById(userId, QStringLiteral("a")))->lastUsedAt, clock->now());

    // A row on the service without a local copy is stamped, then reported missing.
    serviceRow(QStringLiteral("b"), QStringLiteral("B"));
    // The service is stamped before the local record is looked up, so this failure does not undo
    // the stamp, as the next check shows.
    EXPECT_EQ(runTask(repository->markLastUsed(QStringLiteral("b"))).errorMessage(), QStringLiteral("Account not found"));
    EXPECT_FALSE(serviceRowOf(QStringLiteral("b")).at("last_used_at").is_null());
}

TEST_F(AccountRepositoryTest, OfflineTheChoiceIsStillStampedLocallyAndTheFailureReported)
{
    signIn();
    serviceRow(QStringLiteral("a"), QStringLiteral("A"));
    runTask(repository->getAllAccounts());
    standin.setFailure(testing::StandinFailure::unreachable);
    const auto marked = runTask(repository->markLastUsed(QStringLiteral("a")));
    // Only the beginning is compared, because the rest of the text depends on how the connection
    // failed.
    EXPECT_TRUE(marked.errorMessage().startsWith(QStringLiteral("Failed to update last used: Exception: Failed to update account: ")))
        << marked.errorMessage().toStdString();
    // The local stamp is written even though the call reports a failure. A caller must not take
    // the failure to mean that nothing changed.
    EXPECT_EQ(runTask(local->findById(userId, QStringLiteral("a")))->lastUsedAt, clock->now());
    // The list, now from the local copy, selects the account the user chose.
    const auto listed = runTask(repository->getAllAccounts());
    EXPECT_EQ(listed.value()->at(0).lastUsedAt(), clock->now());
}

TEST_F(AccountRepositoryTest, ChangesThatMatchNoRowOnTheServiceFail)
{
    signIn();
    // The record exists in the local store alone, so both calls reach the service and find no row
    // there to change.
    localCopy(QStringLiteral("gone"), QStringLiteral("Gone"));
    const QString noRow = QStringLiteral("No account with this id exists on the service");
    const auto marked = runTask(repository->markLastUsed(QStringLiteral("gone")));
    EXPECT_TRUE(marked.errorMessage().contains(noRow)) << marked.errorMessage().toStdString();
    const auto deleted = runTask(repository->deleteAccount(QStringLiteral("gone")));
    EXPECT_EQ(deleted.errorMessage(), QStringLiteral("Failed to delete account: Exception: Failed to delete account: ") + noRow);
    EXPECT_EQ(localIds(), QStringList{QStringLiteral("gone")}) << "a delete the service did not make leaves the local copy";

    const ProviderAccount unknown(QStringLiteral("nope"), QStringLiteral("N"),
        ProviderEndpoint(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("http://n.example"), AccountSourceType::xtream), clock->now(), std::nullopt);
    EXPECT_EQ(runTask(repository->updateAccount(unknown)).errorMessage(),
        QStringLiteral("Failed to update account: Exception: Failed to update account: update_account returned no row"));
}

TEST_F(AccountRepositoryTest, ADeleteRemovesTheServiceRowAndTheLocalCopy)
{
    signIn();
    serviceRow(QStringLiteral("a"), QStringLiteral("A"));
    // The load puts a copy in the local store. Without it the last check would pass even if the
    // delete left local records alone.
    runTask(repository->getAllAccounts());
    EXPECT_TRUE(runTask(repository->deleteAccount(QStringLiteral("a"))).isSuccess());
    EXPECT_TRUE(standin.rows(QStringLiteral("accounts")).empty());
    EXPECT_TRUE(localIds().isEmpty());
}

// The local copy unusable in both ways it can be: a locked keychain (no box
// key) and a box file that cannot be reached.
TEST_F(AccountRepositoryTest, AnUnusableLocalCopyNeverPassesForAnEmptyList)
{
    signIn();
    localCopy(QStringLiteral("x"), QStringLiteral("X"));
    // The record is written before the restart. The store and repository are then rebuilt from the
    // restarted manager, so that the cases below have to open the box again and run into the
    // spoiled key or file.
    boxes.restart();
    local = std::make_shared<SecureAccountStore>(boxes.manager);
    repository = std::make_unique<AccountRepositoryImpl>(local, std::make_shared<BackendAccountSource>([this] { return shared; }, clock), guest,
        [this] { return std::optional<QString>(userId); }, clock);
    serviceRow(QStringLiteral("a"), QStringLiteral("A"));
    const QString boxPath = boxes.pathOf(QStringLiteral("CachedAccount_") + userId);
    const QString heldAside = boxPath + QStringLiteral(".held");

    // One way to make the local store unusable, with the step that undoes it. The cases run one
    // after another on the same box, so mend must restore what spoil changed before the next case
    // begins.
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
    };
    const QList<Case> cases{
        {"locked keychain", [this] { boxes.secureStore->setFailing(InMemorySecureStore::Operation::read, true); },
            [this] { boxes.secureStore->setFailing(InMemorySecureStore::Operation::read, false); }},
        {"box file unreachable",
            [&] {
                // Moves the real file aside and puts a directory in its place, so the path exists
                // but cannot be opened as a file. An ASSERT in here ends just the lambda, and the
                // test itself goes on.
                ASSERT_TRUE(QFile::rename(boxPath, heldAside));
                ASSERT_TRUE(QDir().mkpath(boxPath));
            },
            [&] {
                // The directory has to go before the file can be renamed back to the same path.
                ASSERT_TRUE(QDir(boxPath).removeRecursively());
                ASSERT_TRUE(QFile::rename(heldAside, boxPath));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        // The log is cleared for each case so that the count of one warning below belongs to this
        // case.
        log.clear();
        // The service answers: its list, whatever the local copy.
        repository->invalidate();
        EXPECT_EQ(idsOf(runTask(repository->getAllAccounts())), QStringList{QStringLiteral("a")});
        EXPECT_EQ(log.linesContaining(QStringLiteral("Local account cache unavailable, remote result still used: ")).size(), 1);
        // Nothing answers: the storage failure, not an empty success.
        repository->invalidate();
        standin.setFailure(testing::StandinFailure::unreachable);
        const auto listed = runTask(repository->getAllAccounts());
        EXPECT_FALSE(listed.isSuccess());
        EXPECT_EQ(listed.errorMessage(), QStringLiteral("home_error_secure_storage_unavailable"));
        // Switched back on before the next case, which begins by expecting an answer from the
        // service.
        standin.setFailure(testing::StandinFailure::none);
        c.mend();
    }
}

TEST_F(AccountRepositoryTest, AChangeTheServiceMadeSucceedsWhenOnlyTheLocalCopyFails)
{
    signIn();
    // Writes a record so that the box file exists. It is removed below, after the restart, and a
    // directory takes its path.
    localCopy(QStringLiteral("x"), QStringLiteral("X"));
    const QString boxPath = boxes.pathOf(QStringLiteral("CachedAccount_") + userId);
    boxes.restart();
    local = std::make_shared<SecureAccountStore>(boxes.manager);
    repository = std::make_unique<AccountRepositoryImpl>(local, std::make_shared<BackendAccountSource>([this] { return shared; }, clock), guest,
        [this] { return std::optional<QString>(userId); }, clock);
    ASSERT_TRUE(QFile::remove(boxPath));
    ASSERT_TRUE(QDir().mkpath(boxPath));

    const ProviderAccount account(QStringLiteral("1700000000000"), QStringLiteral("Mine"),
        ProviderEndpoint(QStringLiteral("me"), QStringLiteral("pw"), QStringLiteral("http://mine.example"), AccountSourceType::xtream), clock->now(), std::nullopt);
    // The service has stored the account by the time the local write fails. Reporting a failure
    // would invite the caller to add it again and create a second row, so the problem goes to the
    // log alone.
    const auto added = runTask(repository->addAccount(account));
    EXPECT_TRUE(added.isSuccess()) << added.errorMessage().toStdString();
    ASSERT_EQ(standin.rows(QStringLiteral("accounts")).size(), 1U) << "one account on the service, so no reason to try again";
    EXPECT_EQ(log.linesContaining(QStringLiteral("Account saved remotely but not cached locally: ")).size(), 1);

    // The delete needs the id the service assigned, not the one the account was created with, so
    // it is read from the stored row.
    const QString serviceId = fromJsonString(standin.rows(QStringLiteral("accounts"))[0].at("id").as_string());
    const auto deleted = runTask(repository->deleteAccount(serviceId));
    EXPECT_TRUE(deleted.isSuccess()) << deleted.errorMessage().toStdString();
    EXPECT_TRUE(standin.rows(QStringLiteral("accounts")).empty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("Account deleted remotely but local cache entry unreachable: ")).size(), 1);
}

TEST_F(AccountRepositoryTest, AnUnreadableCachedAccountCostsOnlyItself)
{
    signIn();
    localCopy(QStringLiteral("x"), QStringLiteral("X"));
    localCopy(QStringLiteral("y"), QStringLiteral("Y"));
    const auto box = runTask(boxes.manager->openEncryptedBox(QStringLiteral("CachedAccount_") + userId, AppLogger()));
    // Opens the box that the store uses and puts a JSON text that breaks off after its first key
    // in it. The records x and y next to it stay intact.
    runTask((*box.value())->put(QStringLiteral("broken"), QStringLiteral("{\"id\":")));
    standin.setFailure(testing::StandinFailure::unreachable);
    EXPECT_EQ(idsOf(runTask(repository->getAllAccounts())), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    // The warning names the key of the skipped record, which lets a maintainer find the entry
    // concerned.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Skipped a cached account that cannot be read (broken)")).size(), 1);
}

TEST_F(AccountRepositoryTest, ALastUsedStampMadeOfflineOutlivesTheNextSyncAndReachesTheService)
{
    signIn();
    serviceRow(QStringLiteral("a"), QStringLiteral("A"));
    serviceRow(QStringLiteral("b"), QStringLiteral("B"));
    // No local record exists yet, so this stamps the service's row and then reports the account
    // missing. The load on the next line brings the stamp into the local store.
    runTask(repository->markLastUsed(QStringLiteral("a")));
    runTask(repository->getAllAccounts());

    // Chosen while the service is away.
    clock->advance(std::chrono::minutes(5));
    standin.setFailure(testing::StandinFailure::unreachable);
    EXPECT_FALSE(runTask(repository->markLastUsed(QStringLiteral("b"))).isSuccess());
    // Remembered now because the clock moves on. Both copies must end with the time of the choice,
    // not with the time at which it was finally sent.
    const Instant chosen = clock->now();
    standin.setFailure(testing::StandinFailure::none);

    // 30 s is longer than a list is kept, so the next read loads again and gets the chance to
    // merge the stamps.
    clock->advance(std::chrono::seconds(30));
    standin.clearRequests();
    const auto listed = runTask(repository->getAllAccounts());
    ASSERT_TRUE(listed.isSuccess());
    EXPECT_EQ(listed.value()->at(1).lastUsedAt(), chosen) << "the service's older stamp must not win";
    EXPECT_EQ(runTask(local->findById(userId, QStringLiteral("b")))->lastUsedAt, chosen);
    EXPECT_EQ(serviceRowOf(QStringLiteral("b")).at("last_used_at"), json::value(toJsonString(chosen.toIso8601())));
    // Lists are loaded through get_my_accounts, so a request to the table itself is a stamp being
    // sent. One request means that b was sent, while a, equal on both sides, was not.
    EXPECT_EQ(standin.requestsTo("/rest/v1/accounts").size(), 1);

    // Once the service has it, it is not sent again.
    repository->invalidate();
    standin.clearRequests();
    runTask(repository->getAllAccounts());
    EXPECT_TRUE(standin.requestsTo("/rest/v1/accounts").isEmpty());

    // A newer choice made on another device wins over the local stamp.
    const Instant elsewhere = clock->now().addSeconds(60);
    json::object row = serviceRowOf(QStringLiteral("a"));
    row["last_used_at"] = toJsonString(elsewhere.toIso8601());
    standin.putRow(QStringLiteral("accounts"), row);
    repository->invalidate();
    standin.clearRequests();
    const auto again = runTask(repository->getAllAccounts());
    EXPECT_EQ(again.value()->at(0).lastUsedAt(), elsewhere);
    // The newer stamp is taken over from the service, so nothing is sent back. Stamps travel to
    // the service only when the local one is later.
    EXPECT_TRUE(standin.requestsTo("/rest/v1/accounts").isEmpty());
}

} // namespace
} // namespace tavelin
