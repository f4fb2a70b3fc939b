/*
 * Drives a cached user through save, read and clear against an in-memory store, looking at the raw
 * entries beside the cache's own answers. The first test keeps one cache through empty, full,
 * sparse, damaged and cleared states, so each block starts from what the one before it left. The
 * second makes the store fail and checks the error that each operation reports.
 */
#include "app/users/session/user_cache.h"

#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;

TEST(SecureUserCacheTest, KeepsTheUserInSixEntriesAndReadsAbsentValuesBack)
{
    auto store = std::make_shared<InMemorySecureStore>();
    SecureUserCache cache(store);
    EXPECT_EQ(runTask(cache.read()), Result<std::optional<AppUser>>::success(std::nullopt));

    const AppUser full{QStringLiteral("u-1"), QStringLiteral("ada@example.com"), QStringLiteral("Ada"), QStringLiteral("https://img.example/a.png"), true, true};
    ASSERT_TRUE(runTask(cache.save(full)).isSuccess());
    EXPECT_EQ(store->values().value(SecureUserCache::kEmailVerified), QStringLiteral("true"));
    EXPECT_EQ(store->values().value(SecureUserCache::kHasPassword), QStringLiteral("true"));
    EXPECT_EQ(runTask(cache.read()).value()->value(), full);

    // Saved over the full user without a clear between, so the read below also proves that no
    // optional text or true flag of "u-1" survives.
    const AppUser bare{QStringLiteral("u-2"), QString(), std::nullopt, std::nullopt, false, false};
    ASSERT_TRUE(runTask(cache.save(bare)).isSuccess());
    EXPECT_EQ(store->values().value(SecureUserCache::kDisplayName), QString()) << "absent is written as an empty text";
    EXPECT_EQ(runTask(cache.read()).value()->value(), bare);

    // What an older run or another writer may have left: only "true" is true,
    // a missing e-mail is empty.
    runTask(store->remove(SecureUserCache::kEmail));
    store->seed(SecureUserCache::kEmailVerified, QStringLiteral("TRUE"));
    store->seed(SecureUserCache::kHasPassword, QStringLiteral("1"));
    // Taking the inner value requires a user to come back: a lost e-mail entry does not make the
    // cache count as empty.
    const AppUser read = runTask(cache.read()).value()->value();
    EXPECT_EQ(read.email, QString());
    EXPECT_FALSE(read.emailVerified);
    EXPECT_FALSE(read.hasPassword);

    ASSERT_TRUE(runTask(cache.clear()).isSuccess());
    // The raw map is checked as well, because a nullopt from read() would not by itself show that
    // all entries are gone.
    EXPECT_TRUE(store->values().isEmpty());
    EXPECT_EQ(runTask(cache.read()), Result<std::optional<AppUser>>::success(std::nullopt));
}

TEST(SecureUserCacheTest, StoreFailuresBecomeTheOperationsFailures)
{
    auto store = std::make_shared<InMemorySecureStore>();
    SecureUserCache cache(store);
    AppUser user;
    user.id = QStringLiteral("u-1");
    store->setAllFailing(true);
    // Only the prefix is pinned; the text after it is left open.
    EXPECT_TRUE(runTask(cache.save(user)).errorMessage().startsWith(QStringLiteral("Failed to save user: ")));
    EXPECT_TRUE(runTask(cache.clear()).errorMessage().startsWith(QStringLiteral("Failed to clear user: ")));
    EXPECT_TRUE(runTask(cache.read()).errorMessage().startsWith(QStringLiteral("Failed to get cached user: ")));
}

} // namespace
} // namespace tavelin
