/*
 * Runs the list repositories against the guest profile, a JSON text kept under one key of an
 * in-memory secure store, and checks both what they return and what ends up stored. SetUp signs
 * the world out and starts a guest session; TearDown then demands that none of the four service
 * tables recorded a call. Most tests write through a repository and read the raw profile back. The
 * failure tests edit the stored text or make the secure store fail, then check the error text and
 * that earlier content is untouched.
 */
#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::LogCapture;
using testing::runTask;

const QString kAccount = QStringLiteral("acc-1");

// The repositories while a guest session is active: everything lives in the
// guest profile, and the service's tables are never asked.
class GuestUserListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nobody may be signed in while the guest session starts. A fatal failure here skips the
        // test body, so no test runs without its guest session.
        world.signedIn = false;
        ASSERT_TRUE(runTask(world.guestSession->startGuestSession()).isSuccess());
    }
    void TearDown() override
    {
        for (const QStringList* calls : {&world.favoritesTable->calls, &world.watchLaterTable->calls, &world.progressTable->calls,
                 &world.visibilityTable->calls}) {
            EXPECT_TRUE(calls->isEmpty()) << calls->join(u'|').toStdString();
        }
    }

    // Reads the stored text afresh on each call, so a test sees what was really written and not
    // what a repository holds in memory. The result is a copy: changing it changes nothing until
    // it is seeded back.
    json::object profile() const
    {
        return parseJson(world.secure->values().value(SecureGuestProfileStore::kKey).toUtf8()).as_object();
    }
    QString storedProfileText() const { return world.secure->values().value(SecureGuestProfileStore::kKey); }
    // Adds an entry behind the repositories' backs, in whatever shape the test wants. The list
    // must already exist in the stored profile, because as_array throws on the null that a missing
    // key would give.
    void seedEntry(const char* list, json::object entry)
    {
        json::object stored = profile();
        stored[list].as_array().push_back(std::move(entry));
        world.secure->seed(SecureGuestProfileStore::kKey, fromJsonString(json::serialize(stored)));
        // A new run reads the seeded profile.
        world.guestStore = std::make_shared<SecureGuestProfileStore>(world.secure, world.clock);
        // Rebuilt from the bottom up, since each object holds the one made before it. Only
        // progress and favorites are remade; watchLater and visibility keep the former store, so a
        // test that seeds should use the first two.
        world.guestSession = std::make_shared<GuestSessionRepositoryImpl>(world.guestStore, [] { return false; });
        world.guestLists = std::make_shared<GuestUserLists>(world.guestStore);
        world.progress = std::make_shared<ContinueWatchingRepository>(world.progressTable, world.guestSession, world.guestLists, world.logger);
        world.favorites = std::make_shared<FavoritesRepository>(world.favoritesTable, world.guestSession, world.guestLists, world.logger);
    }

    testing::UserListWorld world;
    LogCapture log;
};

TEST_F(GuestUserListsTest, ASecondProgressSaveKeepsIdCreationAndTotalButNotAnOmittedSeries)
{
    // The guest id is made from the clock's microseconds and a running suffix, 1 for this first
    // entry. The clock moves only when a test advances it, so reading it again below gives the
    // same instant.
    const auto first = runTask(world.progress->save(kAccount, 60, QStringLiteral("s1"), QStringLiteral("e1"), StreamType::series, 2400));
    ASSERT_TRUE(first.isSuccess()) << first.errorMessage().toStdString();
    EXPECT_EQ(first.value()->id, QStringLiteral("guest_") + QString::number(world.clock->now().microsecondsSinceEpoch()) + QStringLiteral("_1"));
    EXPECT_TRUE(first.value()->userId.isEmpty());

    world.clock->advance(std::chrono::minutes(5));
    // Series and total are both left out here but treated differently: the total of 2400 is kept,
    // while the series is cleared and stored as null.
    const auto second = runTask(world.progress->save(kAccount, 300, std::nullopt, QStringLiteral("e1"), StreamType::series, std::nullopt));
    ASSERT_TRUE(second.isSuccess());
    EXPECT_EQ(second.value()->id, first.value()->id);
    EXPECT_EQ(second.value()->createdAt, first.value()->createdAt);
    EXPECT_EQ(second.value()->updatedAt, world.clock->now().toLocal());
    EXPECT_EQ(second.value()->totalDuration, std::optional<std::int64_t>(2400));
    EXPECT_FALSE(second.value()->seriesId.has_value());

    const json::array stored = profile().at("continue_watching").as_array();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_TRUE(stored[0].at("series_id").is_null());
    EXPECT_FALSE(stored[0].as_object().contains("user_id"));
    EXPECT_FALSE(fromJsonString(stored[0].at("updated_at").as_string()).endsWith(u'Z')) << "local time without a zone";

    // Load: the account's entries only, newest first, as saved.
    world.clock->advance(std::chrono::minutes(1));
    ASSERT_TRUE(runTask(world.progress->save(kAccount, 10, std::nullopt, QStringLiteral("m1"), StreamType::movie, std::nullopt)).isSuccess());
    // m9 is saved at the same instant as m1 but for another account. The load must give m1 and
    // then e1, which is a minute older, and leave m9 out.
    ASSERT_TRUE(runTask(world.progress->save(QStringLiteral("acc-2"), 10, std::nullopt, QStringLiteral("m9"), StreamType::movie, std::nullopt)).isSuccess());
    const auto loaded = runTask(world.progress->load(kAccount));
    ASSERT_TRUE(loaded.isSuccess());
    ASSERT_EQ(loaded.value()->size(), 2U);
    EXPECT_EQ(loaded.value()->at(0).streamId, QStringLiteral("m1"));
    EXPECT_EQ(loaded.value()->at(1), *second.value());

    // Removal takes only the ids of that type.
    ASSERT_TRUE(runTask(world.progress->remove(kAccount, {QStringLiteral("e1"), QStringLiteral("m1")}, StreamType::series)).isSuccess());
    // Both ids were passed with the type series. m1 is a movie, so only e1 goes.
    const auto left = runTask(world.progress->load(kAccount));
    ASSERT_EQ(left.value()->size(), 1U);
    EXPECT_EQ(left.value()->front().streamId, QStringLiteral("m1"));
}

TEST_F(GuestUserListsTest, StreamListsKeepOneEntryPerStreamAndContainsWithoutATypeMatchesAny)
{
    const auto added = runTask(world.favorites->add(kAccount, QStringLiteral("5"), StreamType::series));
    ASSERT_TRUE(added.isSuccess()) << added.errorMessage().toStdString();
    world.clock->advance(std::chrono::hours(1));
    // An hour later the same stream is added again. The whole entry must equal the first one, so a
    // repeated add does not move the stream up the list.
    const auto again = runTask(world.favorites->add(kAccount, QStringLiteral("5"), StreamType::series));
    EXPECT_EQ(again.value(), added.value()) << "the stored entry with its old created_at";
    EXPECT_EQ(profile().at("favorites").as_array().size(), 1U);

    EXPECT_EQ(runTask(world.favorites->contains(kAccount, QStringLiteral("5"))), Result<bool>::success(true));
    EXPECT_EQ(runTask(world.favorites->contains(kAccount, QStringLiteral("5"), StreamType::movie)), Result<bool>::success(false));
    // The entry belongs to acc-1, so the same stream id under another account is not a match, even
    // without a type.
    EXPECT_EQ(runTask(world.favorites->contains(QStringLiteral("acc-2"), QStringLiteral("5"))), Result<bool>::success(false));
    EXPECT_EQ(runTask(world.watchLater->contains(kAccount, QStringLiteral("5"))), Result<bool>::success(false)) << "lists are apart";

    ASSERT_TRUE(runTask(world.favorites->add(kAccount, QStringLiteral("6"), StreamType::movie)).isSuccess());
    const auto loaded = runTask(world.favorites->load(kAccount));
    ASSERT_EQ(loaded.value()->size(), 2U);
    EXPECT_EQ(loaded.value()->front().streamId, QStringLiteral("6")) << "newest first";

    ASSERT_TRUE(runTask(world.favorites->remove(kAccount, QStringLiteral("5"), StreamType::series)).isSuccess());
    EXPECT_EQ(runTask(world.favorites->contains(kAccount, QStringLiteral("5"))), Result<bool>::success(false));

    ASSERT_TRUE(runTask(world.watchLater->add(kAccount, QStringLiteral("7"), StreamType::live)).isSuccess());
    EXPECT_EQ(profile().at("watch_later").as_array().size(), 1U);
}

TEST_F(GuestUserListsTest, ACategoryChoiceIsReplacedInPlaceAndKeepsItsId)
{
    const auto hidden = runTask(world.visibility->save(kAccount, QStringLiteral("18"), StreamType::live, false));
    ASSERT_TRUE(runTask(world.visibility->save(kAccount, QStringLiteral("18"), StreamType::movie, false)).isSuccess());
    // The key is account, category and content type, so this replaces the first choice and leaves
    // the movie one alone. It stays at index 0 on load; removing and appending it would put it at
    // index 1.
    const auto shown = runTask(world.visibility->save(kAccount, QStringLiteral("18"), StreamType::live, true));
    EXPECT_EQ(shown.value()->id, hidden.value()->id);

    const auto loaded = runTask(world.visibility->load(kAccount));
    ASSERT_EQ(loaded.value()->size(), 2U);
    EXPECT_EQ(loaded.value()->at(0).contentType, StreamType::live) << "stored order";
    EXPECT_TRUE(loaded.value()->at(0).isVisible);
    EXPECT_FALSE(loaded.value()->at(1).isVisible);
}

TEST_F(GuestUserListsTest, AMalformedEntryFailsWithTheGuestTextAndLeavesTheProfileAlone)
{
    // The duration is text where a number belongs. The save below is for this very stream, so it
    // shows that a damaged entry is not silently overwritten.
    seedEntry("continue_watching", json::object{{"id", "g1"}, {"account_id", "acc-1"}, {"stream_id", "e1"}, {"stream_type", "movie"},
                                       {"duration", "twelve"}, {"created_at", "2026-01-01T00:00:00"}, {"updated_at", "2026-01-01T00:00:00"}});
    // The raw text is compared, so even a rewrite with the same content in another layout would be
    // noticed.
    const QString before = storedProfileText();
    EXPECT_EQ(runTask(world.progress->load(kAccount)).errorMessage(), QStringLiteral("Failed to load guest progress"));
    EXPECT_EQ(runTask(world.progress->save(kAccount, 5, std::nullopt, QStringLiteral("e1"), StreamType::movie, std::nullopt)).errorMessage(),
        QStringLiteral("Failed to save guest progress"));
    EXPECT_EQ(storedProfileText(), before);
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Failed to save guest progress: ")).isEmpty());
}

TEST_F(GuestUserListsTest, AFailedKeychainWriteKeepsTheListAsItWas)
{
    world.secure->setFailing(InMemorySecureStore::Operation::write, true);
    EXPECT_EQ(runTask(world.favorites->add(kAccount, QStringLiteral("5"), StreamType::movie)).errorMessage(),
        QStringLiteral("Failed to save guest favorite"));
    // With writes working again, contains must still say false: the entry that could not be stored
    // must not linger in memory either.
    world.secure->setFailing(InMemorySecureStore::Operation::write, false);
    EXPECT_EQ(runTask(world.favorites->contains(kAccount, QStringLiteral("5"))), Result<bool>::success(false));

    world.secure->setFailing(InMemorySecureStore::Operation::read, true);
    // Seeding replaces the store and the session, so the profile has to be read anew while reads
    // fail. The error is then the session check's own text, not one about favourites.
    seedEntry("favorites", json::object{});
    EXPECT_EQ(runTask(world.favorites->load(kAccount)).errorMessage(), QStringLiteral("Failed to read guest session"))
        << "the guest test failing is handed back as it is";
}

} // namespace
} // namespace tavelin
