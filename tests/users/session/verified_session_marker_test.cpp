/*
 * Pins the format and lifetime of a stored mark: one text of user id, bar and epoch milliseconds,
 * good for one user and less than twelve hours. A manual clock keeps the time still, so the limits
 * can be tested exactly. The first test seeds texts directly and asks isValidFor; the second goes
 * through write and clear, with the store working and failing.
 */
#include "app/users/session/verified_session_marker.h"

#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;

TEST(VerifiedSessionMarkerTest, IsValidOnlyForTheSameUserWithinTwelveHours)
{
    auto store = std::make_shared<InMemorySecureStore>();
    auto clock = std::make_shared<testing::ManualClock>();
    VerifiedSessionMarker marker(store, clock);
    const qint64 nowMs = clock->now().millisecondsSinceEpoch();
    const qint64 hourMs = 3600 * 1000;
    const auto at = [](const QString& user, qint64 ms) { return user + u'|' + QString::number(ms); };
    // Twelve hours are 43,200,000 ms: an age of 43,140,000 passes, the full 43,200,000 does not.
    // The huge number is the largest qint64, so it parses, but adding twelve hours to it would
    // overflow.
    const struct {
        const char* name;
        std::optional<QString> stored;
        bool valid;
    } cases[] = {
        {"just written", at(QStringLiteral("u-1"), nowMs), true},
        {"11 h 59 min ago", at(QStringLiteral("u-1"), nowMs - 12 * hourMs + 60 * 1000), true},
        {"exactly 12 h ago", at(QStringLiteral("u-1"), nowMs - 12 * hourMs), false},
        {"another user", at(QStringLiteral("u-2"), nowMs), false},
        {"a user id that ends like ours", at(QStringLiteral("xu-1"), nowMs), false},
        {"in the future", at(QStringLiteral("u-1"), nowMs + 1), false},
        {"no bar", QStringLiteral("u-1") + QString::number(nowMs), false},
        {"bar first", QStringLiteral("|") + QString::number(nowMs), false},
        {"not a number", QStringLiteral("u-1|soon"), false},
        {"signed number", QStringLiteral("u-1|+") + QString::number(nowMs), false},
        {"huge number", QStringLiteral("u-1|9223372036854775807"), false},
        {"nothing stored", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the row with nothing stored would see the text of the row before it.
        runTask(store->remove(VerifiedSessionMarker::kKey));
        if (c.stored) store->seed(VerifiedSessionMarker::kKey, *c.stored);
        EXPECT_EQ(runTask(marker.isValidFor(QStringLiteral("u-1"))), c.valid);
    }

    // A user id holding the separator itself: the last one divides.
    store->seed(VerifiedSessionMarker::kKey, at(QStringLiteral("a|b"), nowMs));
    // The stored text is "a|b|" and the time; cut at the first bar, it would give user "a" and a
    // time that is no number.
    EXPECT_TRUE(runTask(marker.isValidFor(QStringLiteral("a|b"))));
}

TEST(VerifiedSessionMarkerTest, WritesTheUserAndWholeMillisecondsAndIgnoresStoreFailures)
{
    auto store = std::make_shared<InMemorySecureStore>();
    // The last 999 microseconds must be dropped: rounding up would store ...124, a millisecond
    // ahead of the clock's ...123, which counts as the future.
    auto clock = std::make_shared<testing::ManualClock>(Instant::fromMicrosecondsSinceEpoch(1'700'000'000'123'999));
    VerifiedSessionMarker marker(store, clock);
    runTask(marker.write(QStringLiteral("u-1")));
    EXPECT_EQ(store->values().value(VerifiedSessionMarker::kKey), QStringLiteral("u-1|1700000000123"));
    EXPECT_TRUE(runTask(marker.isValidFor(QStringLiteral("u-1"))));

    store->setAllFailing(true);
    EXPECT_FALSE(runTask(marker.isValidFor(QStringLiteral("u-1")))) << "an unreadable marker is no marker";
    // Neither this write nor the clear after it reports an error, and the mark of "u-1" stays as
    // it was.
    runTask(marker.write(QStringLiteral("u-2")));
    runTask(marker.clear());
    store->setAllFailing(false);
    EXPECT_EQ(store->values().value(VerifiedSessionMarker::kKey), QStringLiteral("u-1|1700000000123"));
    runTask(marker.clear());
    EXPECT_FALSE(store->values().contains(VerifiedSessionMarker::kKey));
}

} // namespace
} // namespace tavelin
