/*
 * Checks that the stored consent text, the controller's state and the two collection switches stay
 * in step through loading, switching, a failed write and a switch made during a load. Each test
 * builds a world in which the controller and a watching store share the same two recorders, so the
 * store can note the collection flags at the moment a write arrives. Analytics depends on both the
 * consent and the service's switch, while crash collection follows the consent alone and is left
 * untouched by a load.
 */
#include "app/core/completion.h"
#include "app/core/secure_key_value_store.h"
#include "app/kit/telemetry/analytics_consent.h"
#include "app/kit/telemetry/analytics_consent_controller.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::LogCapture;
using testing::RecordingAnalytics;
using testing::RecordingCrashReporter;
using testing::runTask;

// The in-memory keychain, noting what analytics and crash collection were
// while each write was asked for.
class WatchedStore final : public SecureKeyValueStore {
public:
    WatchedStore(std::shared_ptr<RecordingAnalytics> analytics, std::shared_ptr<RecordingCrashReporter> crash)
        : analytics_(std::move(analytics)), crash_(std::move(crash)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The value is fetched before the wait, so a write made while the read is held does not
        // change the answer. That is how a test gets a stale result.
        std::optional<QString> value = co_await inner.read(key);
        if (heldReads) {
            auto released = Completion::waitFor(heldReads);
            co_await released;
        }
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        // Noted before the inner write runs, so a write that then fails is recorded too.
        collectionDuringWrites.append({analytics_->collectionEnabled, crash_->collectionEnabled});
        co_await inner.write(key, value);
    }
    QCoro::Task<> remove(QString key) override { co_await inner.remove(key); }

    InMemorySecureStore inner;
    // While set, reads answer what was there when asked, once it completes.
    std::shared_ptr<Completion> heldReads;
    // One pair per write, analytics first and crash second; an empty optional means that flag had
    // not been set by then.
    QList<QPair<std::optional<bool>, std::optional<bool>>> collectionDuringWrites;

private:
    std::shared_ptr<RecordingAnalytics> analytics_;
    std::shared_ptr<RecordingCrashReporter> crash_;
};

// Everything one test needs. The controller can be made more than once over the same store, which
// stands for a later start with the choice kept.
struct ConsentWorld {
    std::shared_ptr<AnalyticsConsentController> makeController()
    {
        // The lambda reads remoteSwitch through this each time it is called, so a test can flip it
        // after the controller exists. The world must therefore outlive its controllers, which the
        // tests ensure by declaring it first.
        return std::make_shared<AnalyticsConsentController>(analytics, crash, store, std::make_shared<AppLogger>(), [this] { return remoteSwitch; });
    }

    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<RecordingCrashReporter> crash = std::make_shared<RecordingCrashReporter>();
    // Declared after both recorders because its initialiser passes them on.
    std::shared_ptr<WatchedStore> store = std::make_shared<WatchedStore>(analytics, crash);
    bool remoteSwitch = true;
};

TEST(AnalyticsConsentTest, OnlyTheExactTextFalseRefusesAndTheServiceSwitchGatesAnalyticsAlone)
{
    const struct {
        const char* name;
        std::optional<QString> stored;
        bool remoteSwitch;
        // The expected state of the switch, kept apart from analyticsOn because the two differ
        // when the service's switch is off.
        bool shown;
        bool analyticsOn;
    } cases[] = {
        {"nothing stored", std::nullopt, true, true, true},
        {"false", QStringLiteral("false"), true, false, false},
        {"an upper-case variant", QStringLiteral("FALSE"), true, true, true},
        {"another text", QStringLiteral("no"), true, true, true},
        {"true with the service's switch off", QStringLiteral("true"), false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsentWorld world;
        world.remoteSwitch = c.remoteSwitch;
        // For the first case the key stays absent, which is not the same as storing an empty text.
        if (c.stored) world.store->inner.seed(kAnalyticsConsentKey, *c.stored);
        auto controller = world.makeController();
        EXPECT_TRUE(controller->state()) << "on until the stored consent is read";
        runTask(controller->load());
        EXPECT_EQ(controller->state(), c.shown);
        EXPECT_EQ(world.analytics->collectionEnabled, c.analyticsOn);
        EXPECT_FALSE(world.crash->collectionEnabled.has_value()) << "start-up sets crash collection, not the switch";
        // The free function reports the consent alone: in the last case it gives true although
        // analytics collection is off.
        EXPECT_EQ(runTask(readAnalyticsConsent(*world.store)), c.shown);
    }
}

TEST(AnalyticsConsentTest, SwitchingKeepsTheChoiceAndCrashCollectionFollowsTheConsentAlone)
{
    ConsentWorld world;
    auto controller = world.makeController();
    runTask(controller->load());

    EXPECT_TRUE(runTask(controller->setEnabled(false)));
    EXPECT_FALSE(controller->state());
    EXPECT_EQ(world.store->inner.values().value(kAnalyticsConsentKey), QStringLiteral("false"));
    EXPECT_EQ(world.analytics->collectionEnabled, false);
    EXPECT_EQ(world.crash->collectionEnabled, false);

    // Flipped after the controller was made, so the next call has to ask for the current value and
    // not one remembered from the load.
    world.remoteSwitch = false;
    EXPECT_TRUE(runTask(controller->setEnabled(true)));
    EXPECT_TRUE(controller->state());
    EXPECT_EQ(world.store->inner.values().value(kAnalyticsConsentKey), QStringLiteral("true"));
    EXPECT_EQ(world.analytics->collectionEnabled, false) << "the service's switch is off";
    EXPECT_EQ(world.crash->collectionEnabled, true);
    // Collection was switched before each write was asked for.
    const QList<QPair<std::optional<bool>, std::optional<bool>>> expected{{false, false}, {false, true}};
    // The first pair comes from switching off, the second from switching on with the service's
    // switch off: analytics stays false and crash turns true. Exactly two pairs also shows that
    // the load wrote nothing.
    EXPECT_EQ(world.store->collectionDuringWrites, expected);
}

// A keychain that refuses the write once took the switch to "off" while
// collection stayed on. Now the switch and collection go back together, and
// the user is told.
TEST(AnalyticsConsentTest, ARefusedWritePutsTheSwitchAndCollectionBackAndSaysSo)
{
    LogCapture log;
    ConsentWorld world;
    auto controller = world.makeController();
    runTask(controller->load());
    QSignalSpy failed(controller.get(), &AnalyticsConsentController::saveFailed);
    QList<bool> shown;
    // Connected after the load, so the list holds only the changes that setEnabled causes.
    QObject::connect(controller.get(), &StateHolderBase::stateChanged, [&] { shown.append(controller->state()); });
    // Only writes fail, and only from here on, so the load before it ran normally.
    world.store->inner.setFailing(InMemorySecureStore::Operation::write, true);

    EXPECT_FALSE(runTask(controller->setEnabled(false)));

    EXPECT_EQ(shown, QList<bool>({false, true})) << "off at once, then back";
    EXPECT_TRUE(controller->state());
    EXPECT_EQ(world.analytics->collectionEnabled, true);
    EXPECT_EQ(world.crash->collectionEnabled, true);
    EXPECT_EQ(failed.count(), 1);
    // Nothing was stored before, so the state returned to is the default "on", and the refused
    // "false" left no trace.
    EXPECT_FALSE(world.store->inner.values().contains(kAnalyticsConsentKey));
    EXPECT_EQ(log.linesContaining(QStringLiteral("The analytics consent could not be saved: ")).size(), 1);
}

// The settings page loads the stored consent as it opens; a user who
// switched it off before the keychain answered saw it go back on, with
// collection on again and "false" stored.
TEST(AnalyticsConsentTest, ASwitchWhileTheStoredConsentIsReadStands)
{
    ConsentWorld world;
    auto controller = world.makeController();
    world.store->heldReads = std::make_shared<Completion>();
    // A QCoro task starts running when it is called, so this load is under way before the switch
    // below. It is kept in a variable to be finished later.
    auto loading = controller->load();

    // Only reads are held, so this write completes while the load still waits. The store now has
    // "false", but the held read will answer that nothing is stored, which taken alone would mean
    // "on".
    EXPECT_TRUE(runTask(controller->setEnabled(false)));
    world.store->heldReads->complete();
    runTask(std::move(loading));

    EXPECT_FALSE(controller->state());
    EXPECT_EQ(world.analytics->collectionEnabled, false);
    EXPECT_EQ(world.crash->collectionEnabled, false);
    EXPECT_EQ(world.store->inner.values().value(kAnalyticsConsentKey), QStringLiteral("false"));

    // A load with no switch meanwhile still shows what is stored.
    auto again = world.makeController();
    // heldReads is still set but already complete, so this read goes through and finds the "false"
    // stored above.
    runTask(again->load());
    EXPECT_FALSE(again->state());
}

} // namespace
} // namespace tavelin
