/*
 * Checks that a device id is made once, kept in the secure store and reused, both by later calls
 * on one provider and by a new provider over the same store. The in-memory store counts its reads
 * and writes, which is how a remembered answer is told from a fresh lookup.
 */
#include "app/users/device/device_id_provider.h"

#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/run_task.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;

TEST(DeviceIdProviderTest, TheFirstIdIsMadeOnceAndKeptAcrossCallsAndRuns)
{
    auto store = std::make_shared<InMemorySecureStore>();
    DeviceIdProvider provider(store);
    // Both calls are made before either task is waited for, so the second must join the first
    // one's lookup; a lookup of its own could store a different id.
    auto first = provider.getDeviceId();
    auto second = provider.getDeviceId();
    const QString id = runTask(std::move(first));
    EXPECT_EQ(runTask(std::move(second)), id);
    EXPECT_EQ(store->writeCount(), 1) << "two early callers share one lookup";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")).match(id).hasMatch()) << id.toStdString();

    const int reads = store->readCount();
    EXPECT_EQ(runTask(provider.getDeviceId()), id);
    EXPECT_EQ(store->readCount(), reads);
    DeviceIdProvider nextRun(store);
    EXPECT_EQ(runTask(nextRun.getDeviceId()), id);
}

TEST(DeviceIdProviderTest, AnEmptyValueIsReplacedAndAFailedLookupIsTriedAgain)
{
    auto store = std::make_shared<InMemorySecureStore>();
    // The key exists but holds an empty string, which must count as no id at all.
    store->seed(DeviceIdProvider::kKey, QString());
    store->setFailing(InMemorySecureStore::Operation::read, true);
    DeviceIdProvider provider(store);
    EXPECT_THROW(runTask(provider.getDeviceId()), SecureStoreError);
    store->setFailing(InMemorySecureStore::Operation::read, false);
    const QString id = runTask(provider.getDeviceId());
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(store->values().value(DeviceIdProvider::kKey), id);
}

} // namespace
} // namespace tavelin
