/*
 * Runs the guest session repository over an in-memory secure store and checks both what it answers
 * and the JSON it leaves under a single key. Calls go from the repository to the profile store,
 * which holds the profile in memory and writes it to the secure store. Rebuilding those two over
 * the same secure store plays the next run of the app. Failures are switched on in the secure
 * store, to show that a broken read or write costs no data that was already there.
 */
#include "app/users/guest/guest_session_repository.h"

#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::LogCapture;
using testing::runTask;

const QString kKey = SecureGuestProfileStore::kKey;

ProviderAccount account(const QString& id, const Instant& createdAt, const QString& url = QStringLiteral("http://panel.example:8080"))
{
    return ProviderAccount(id, QStringLiteral("Panel ") + id,
        ProviderEndpoint(QStringLiteral("user"), QStringLiteral("secret-pass"), url, AccountSourceType::stalker), createdAt, std::nullopt);
}

// Deleting an account matches list entries by their account_id; the other fields are filler.
json::object listEntry(const QString& id, const QString& accountId)
{
    return json::object{{"id", toJsonString(id)}, {"account_id", toJsonString(accountId)}, {"stream_id", "1"}, {"stream_type", "movie"}};
}

class GuestSessionRepositoryTest : public ::testing::Test {
protected:
    // A new store and repository over the same secure store: what the next run sees.
    void restart()
    {
        store = std::make_shared<SecureGuestProfileStore>(secure, clock);
        // The callback reads the fixture's flag each time it is asked, so a test can sign the user
        // in or out without building a new repository.
        repository = std::make_unique<GuestSessionRepositoryImpl>(store, [this] { return signedIn; });
    }
    void SetUp() override { restart(); }

    // Parses the text held by the secure store and so bypasses the repository's memory: a change
    // that was not written does not show here.
    json::object stored() const { return parseJson(secure->values().value(kKey).toUtf8()).as_object(); }
    // Keys are listed in the order the object holds them, so comparing with a list pins their
    // order as well as their names.
    QStringList keysOf(const json::object& object) const
    {
        QStringList keys;
        for (const auto& entry : object) keys.append(fromJsonString(entry.key()));
        return keys;
    }

    // Kept by restart(), as the data on the machine is kept between runs.
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    std::shared_ptr<SecureGuestProfileStore> store;
    std::unique_ptr<GuestSessionRepositoryImpl> repository;
    bool signedIn = false;
    LogCapture log;
};

TEST_F(GuestSessionRepositoryTest, WithoutAStoredProfileThereIsNoGuestAndNothingIsWrittenUntilTheSessionStarts)
{
    EXPECT_EQ(runTask(repository->isGuestSession()), Result<bool>::success(false));
    EXPECT_EQ(runTask(repository->hasGuestData()), Result<bool>::success(false));
    EXPECT_TRUE(runTask(repository->loadGuestAccounts()).value()->empty());
    // Three reads of a missing profile must not create one; the first write belongs to the start
    // of the session.
    EXPECT_EQ(secure->writeCount(), 0);

    EXPECT_TRUE(runTask(repository->startGuestSession()).isSuccess());
    // A new profile is written with every list present, empty ones included.
    EXPECT_EQ(keysOf(stored()), (QStringList{QStringLiteral("version"), QStringLiteral("active"), QStringLiteral("accounts"),
        QStringLiteral("favorites"), QStringLiteral("watch_later"), QStringLiteral("continue_watching"), QStringLiteral("category_visibility")}));
    EXPECT_EQ(stored().at("version"), json::value(1));
    EXPECT_EQ(runTask(repository->isGuestSession()), Result<bool>::success(true));
    signedIn = true;
    // The stored profile is still active here: being signed in overrides it without changing it.
    EXPECT_EQ(runTask(repository->isGuestSession()), Result<bool>::success(false)) << "a signed-in user is never a guest";
}

// The answer at once agrees with the one that waits for the profile.
TEST_F(GuestSessionRepositoryTest, TheImmediateGuestAnswerFollowsTheProfileAndTheSignedInUser)
{
    // Seeding after the repository was built still works, because the profile is read at the first
    // question and not on construction.
    secure->seed(kKey, QStringLiteral(R"({"version":1,"active":true,"accounts":[],"favorites":[],"watch_later":[],"continue_watching":[],"category_visibility":[]})"));
    // This call cannot wait for the secure store, so it answers false until some other call has
    // loaded the profile; the waiting question on the next line does that.
    EXPECT_FALSE(repository->isGuestSessionNow()) << "nothing is known before the profile is read";
    EXPECT_EQ(runTask(repository->isGuestSession()), Result<bool>::success(true));
    EXPECT_TRUE(repository->isGuestSessionNow());
    signedIn = true;
    EXPECT_FALSE(repository->isGuestSessionNow());
    signedIn = false;
    // Signed out again first, so that the false below comes from the ended session and not from
    // the signed-in user.
    EXPECT_TRUE(runTask(repository->endGuestSession()).isSuccess());
    EXPECT_FALSE(repository->isGuestSessionNow());
    EXPECT_TRUE(runTask(repository->startGuestSession()).isSuccess());
    EXPECT_TRUE(repository->isGuestSessionNow());
}

TEST_F(GuestSessionRepositoryTest, AccountsRoundTripWithTheirExactKeysInUtcAndComeBackNewestFirst)
{
    const Instant t0 = clock->now();
    runTask(repository->saveGuestAccount(account(QStringLiteral("old"), t0)));
    runTask(repository->saveGuestAccount(account(QStringLiteral("new"), t0.addSeconds(60))));
    // Storage keeps the order of saving, so "old" is at index 0; newest first is applied when the
    // accounts are loaded.
    const json::object entry = stored().at("accounts").as_array()[0].as_object();
    EXPECT_EQ(keysOf(entry), (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("username"), QStringLiteral("password"),
        QStringLiteral("url"), QStringLiteral("source_type"), QStringLiteral("created_at"), QStringLiteral("last_used_at")}));
    EXPECT_EQ(entry.at("source_type"), json::value("stalker"));
    EXPECT_TRUE(entry.at("last_used_at").is_null());
    EXPECT_TRUE(entry.at("created_at").as_string().ends_with("Z"));

    // Moves the clock away from the creation time, so a last use copied from created_at would not
    // pass.
    clock->advance(std::chrono::minutes(5));
    const auto selected = runTask(repository->selectGuestAccount(QStringLiteral("old")));
    ASSERT_TRUE(selected.isSuccess());
    EXPECT_EQ(selected.value()->lastUsedAt(), clock->now());
    // Selecting updates the entry where it stands: "old" is still at index 0, unlike after a save.
    EXPECT_EQ(stored().at("accounts").as_array()[0].at("last_used_at"), json::value(toJsonString(clock->now().toIso8601())));

    restart();
    const auto loaded = runTask(repository->loadGuestAccounts());
    ASSERT_EQ(loaded.value()->size(), 2U);
    // "new" was created 60 seconds after "old", so it comes first although it is stored second.
    EXPECT_EQ(loaded.value()->at(0).id(), QStringLiteral("new"));
    EXPECT_EQ(loaded.value()->at(1).lastUsedAt(), clock->now());
    EXPECT_EQ(loaded.value()->at(1).endpoint().password(), QStringLiteral("secret-pass"));

    // Saving an existing id moves its entry to the end.
    runTask(repository->saveGuestAccount(account(QStringLiteral("old"), t0)));
    EXPECT_EQ(stored().at("accounts").as_array().back().at("id"), json::value("old"));
    // The stored order went from old, new to new, old: the entry was replaced, not added a second
    // time.
    EXPECT_EQ(stored().at("accounts").as_array().size(), 2U);
}

TEST_F(GuestSessionRepositoryTest, AZoneLessLocalTimeStillReads)
{
    json::object entry = guestAccountToJson(account(QStringLiteral("a"), clock->now()));
    // Without a Z or an offset the text is taken as local time, so 10:00 here means ten o'clock in
    // the zone of the machine.
    entry["created_at"] = "2025-06-01T10:00:00.000";
    // A last use that cannot be read becomes no last use, and the account is kept. An unreadable
    // created_at costs the whole entry, as the test of damaged entries shows.
    entry["last_used_at"] = "not a time";
    // The other keys are left out of the profile, and it must load all the same.
    secure->seed(kKey, fromJsonString(json::serialize(json::object{{"accounts", json::array{entry}}})));
    restart();
    const auto loaded = runTask(repository->loadGuestAccounts());
    ASSERT_EQ(loaded.value()->size(), 1U);
    EXPECT_EQ(loaded.value()->at(0).createdAt(), Instant::fromLocalFields(2025, 6, 1, 10).value());
    EXPECT_FALSE(loaded.value()->at(0).lastUsedAt());
}

TEST_F(GuestSessionRepositoryTest, AnUnreadableProfileIsKeptAsideAndTheGuestStartsOverEmpty)
{
    // Three ways to be unreadable: valid JSON that is no object, text that is no JSON, and an
    // object whose "active" is a string where a boolean belongs.
    for (const QString& text : {QStringLiteral("[]"), QStringLiteral("{not json"), QStringLiteral(R"({"active":"yes","accounts":[]})")}) {
        SCOPED_TRACE(text.toStdString());
        // A fresh store for each text, so that what was set aside or written in the round before
        // cannot satisfy the checks of this one.
        secure = std::make_shared<InMemorySecureStore>();
        secure->seed(kKey, text);
        restart();
        // The log capture outlives the rounds; without clearing it the count of one would fail
        // from the second round on.
        log.reporter().errors.clear();
        EXPECT_EQ(runTask(repository->isGuestSession()), Result<bool>::success(false));
        // The text is kept exactly as it was, under a second key, before the session start below
        // writes a new profile over the first.
        EXPECT_EQ(secure->values().value(SecureGuestProfileStore::kUnreadableKey), text);
        EXPECT_EQ(log.reporter().errors.size(), 1U) << "the loss is reported as critical";
        EXPECT_TRUE(runTask(repository->startGuestSession()).isSuccess());
        EXPECT_EQ(runTask(repository->isGuestSession()), Result<bool>::success(true));
    }
}

TEST_F(GuestSessionRepositoryTest, AnUnreadableProfileThatCannotBeKeptAsideIsNotOverwritten)
{
    secure->seed(kKey, QStringLiteral("[]"));
    // Setting the text aside needs a write. With writes failing, even the question whether there
    // is a guest fails, instead of answering false as if the profile were empty.
    secure->setFailing(InMemorySecureStore::Operation::write, true);
    EXPECT_EQ(runTask(repository->startGuestSession()).errorMessage(), QStringLiteral("Failed to start guest session"));
    EXPECT_EQ(runTask(repository->isGuestSession()).errorMessage(), QStringLiteral("Failed to read guest session"));
    EXPECT_EQ(secure->values().value(kKey), QStringLiteral("[]"));
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Failed to read guest session: SecureStoreError")).isEmpty());
}

TEST_F(GuestSessionRepositoryTest, ADamagedAccountEntryIsSkippedAndTheOthersLoad)
{
    json::object good = guestAccountToJson(account(QStringLiteral("good"), clock->now()));
    json::object noUrl = guestAccountToJson(account(QStringLiteral("no-url"), clock->now()));
    noUrl.erase("url");
    json::object badDate = guestAccountToJson(account(QStringLiteral("bad-date"), clock->now()));
    badDate["created_at"] = "yesterday";
    // The good account stands between broken ones, so loading has to go on after a bad entry. The
    // number 7 is no account object, and a "favorites" that is no list must not spoil the accounts
    // either.
    secure->seed(kKey, fromJsonString(json::serialize(json::object{{"accounts", json::array{noUrl, good, badDate, 7}}, {"favorites", 3}})));
    const auto loaded = runTask(repository->loadGuestAccounts());
    ASSERT_TRUE(loaded.isSuccess());
    ASSERT_EQ(loaded.value()->size(), 1U);
    EXPECT_EQ(loaded.value()->at(0).id(), QStringLiteral("good"));
    // Three entries are dropped but two such lines are expected, so not every drop is logged with
    // this text.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Skipped an unreadable guest account")).size(), 2);
}

TEST_F(GuestSessionRepositoryTest, AFailedWriteLeavesMemoryAndStorageAsTheyWere)
{
    runTask(repository->saveGuestAccount(account(QStringLiteral("a"), clock->now())));
    // The text after the first save is the state that both failures below must leave untouched.
    const QString before = secure->values().value(kKey);
    secure->setFailing(InMemorySecureStore::Operation::write, true);
    EXPECT_EQ(runTask(repository->saveGuestAccount(account(QStringLiteral("b"), clock->now()))).errorMessage(),
        QStringLiteral("Failed to save guest account"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to save guest account: SecureStoreError")).size(), 1);
    secure->setFailing(InMemorySecureStore::Operation::write, false);
    EXPECT_EQ(secure->values().value(kKey), before);
    // Writes work again, yet "b" is not there: the change was not kept in memory when its write
    // failed, so a later save cannot bring it in by surprise.
    EXPECT_EQ(runTask(repository->loadGuestAccounts()).value()->size(), 1U);

    // An unknown account fails inside the change: nothing is written.
    const int writes = secure->writeCount();
    EXPECT_EQ(runTask(repository->selectGuestAccount(QStringLiteral("missing"))).errorMessage(), QStringLiteral("Failed to select guest account"));
    EXPECT_EQ(secure->writeCount(), writes);
    EXPECT_EQ(secure->values().value(kKey), before);
}

TEST_F(GuestSessionRepositoryTest, QueuedChangesApplyOneAfterAnotherInOrder)
{
    // All four calls are made before any is waited for, so they stand in the queue in the order of
    // these lines.
    auto first = repository->saveGuestAccount(account(QStringLiteral("1"), clock->now()));
    auto count = repository->hasGuestData();
    auto second = repository->saveGuestAccount(account(QStringLiteral("2"), clock->now()));
    auto third = repository->saveGuestAccount(account(QStringLiteral("1"), clock->now()));
    // Waiting for the last one first shows that the order of the calls decides, not the order in
    // which the results are collected.
    EXPECT_TRUE(runTask(std::move(third)).isSuccess());
    EXPECT_TRUE(runTask(std::move(first)).isSuccess());
    EXPECT_TRUE(runTask(std::move(second)).isSuccess());
    EXPECT_EQ(runTask(std::move(count)), Result<bool>::success(true)) << "the read queued after the first save sees it";
    // The saves give 1, then 1 and 2, then 2 and 1, because saving id 1 again moves it to the end.
    // Run in another order they would leave another list.
    const auto accounts = stored().at("accounts").as_array();
    ASSERT_EQ(accounts.size(), 2U);
    EXPECT_EQ(accounts[0].at("id"), json::value("2"));
    EXPECT_EQ(accounts[1].at("id"), json::value("1"));
}

TEST_F(GuestSessionRepositoryTest, DeletingAnAccountTakesItsListEntriesAlongAndDiscardKeepsTheSession)
{
    runTask(repository->startGuestSession());
    runTask(repository->saveGuestAccount(account(QStringLiteral("a"), clock->now())));
    runTask(repository->saveGuestAccount(account(QStringLiteral("b"), clock->now())));
    runTask(store->update<bool>([](GuestProfile& profile) {
        // Each list gets one entry for account a and one for b, so a single entry left over shows
        // both that a's went and that b's stayed.
        for (auto* list : {&profile.favorites, &profile.watchLater, &profile.continueWatching, &profile.categoryVisibility}) {
            list->push_back(listEntry(QStringLiteral("x"), QStringLiteral("a")));
            list->push_back(listEntry(QStringLiteral("y"), QStringLiteral("b")));
        }
        return true;
    }));
    EXPECT_TRUE(runTask(repository->deleteGuestAccount(QStringLiteral("a"))).isSuccess());
    const json::object profile = stored();
    EXPECT_EQ(profile.at("accounts").as_array().size(), 1U);
    for (const char* list : {"favorites", "watch_later", "continue_watching", "category_visibility"}) {
        SCOPED_TRACE(list);
        ASSERT_EQ(profile.at(list).as_array().size(), 1U);
        EXPECT_EQ(profile.at(list).as_array()[0].at("account_id"), json::value("b"));
    }

    EXPECT_TRUE(runTask(repository->discardGuestData()).isSuccess());
    EXPECT_EQ(runTask(repository->hasGuestData()), Result<bool>::success(false));
    // Discarding empties the profile but leaves it active, so the user goes on as a guest with no
    // data.
    EXPECT_EQ(runTask(repository->isGuestSession()), Result<bool>::success(true));
    EXPECT_TRUE(stored().at("favorites").as_array().empty());
}

TEST(GuestEntryIdTest, IdsCarryTheClockAndACounterOfTheRun)
{
    // The clock stands still at a fixed microsecond, so the two ids can differ by their counter
    // alone.
    auto clock = std::make_shared<testing::ManualClock>(Instant::fromMicrosecondsSinceEpoch(1700000000123456));
    SecureGuestProfileStore store(std::make_shared<InMemorySecureStore>(), clock);
    // The id is "guest_", the microseconds since the epoch and a counter that starts at 1 in a new
    // store.
    EXPECT_EQ(store.newGuestEntryId(), QStringLiteral("guest_1700000000123456_1"));
    EXPECT_EQ(store.newGuestEntryId(), QStringLiteral("guest_1700000000123456_2"));
}

} // namespace
} // namespace tavelin
