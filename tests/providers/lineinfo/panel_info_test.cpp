/*
 * Checks how notices about an expiring line are worked out, and how the controller loads, reuses
 * and publishes server info per account. The fixture joins a real PanelInfoController to a
 * scripted source, an in-memory key store and a manual scheduler, so time passes only when a test
 * moves it. A test usually queues replies, calls startLoad, then finishLoads to let the latency
 * pass, and after that reads the state or asks for a notice. Notices need info that has been
 * loaded before and are limited by a day kept in the store.
 */
#include "app/providers/lineinfo/line_notice.h"
#include "app/providers/lineinfo/panel_info_controller.h"
#include "app/providers/lineinfo/panel_notice_store.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

namespace tavelin {
namespace {

using testing::LogCapture;
using testing::ManualScheduler;
using testing::runTask;

// Time on the manual scheduler, not real waiting. finishLoads must advance by at least this much,
// or the replies stay pending.
constexpr Milliseconds kPanelLatency{1000};

// Days left are counted in local dates, so the fixed times are built from local fields too; the
// results then hold in whatever zone the tests run.
Instant localTime(int day, int hour, int minute = 0)
{
    return Instant::fromLocalFields(2026, 1, day, hour, minute).value();
}

// The expiry goes in as text, the form the info carries it in, so computeLineNotice has to parse
// it back. Without an expiry the field is left as it was.
ServerInfo lineInfo(const QString& status, std::optional<Instant> expiry)
{
    ServerInfo info;
    info.status = status;
    if (expiry) info.expDate = serverInfoTimeText(*expiry);
    return info;
}

TEST(LineNotice, KindsAndDaysLeft)
{
    const Instant now = localTime(15, 12);
    struct Case {
        const char* name;
        ServerInfo info;
        std::optional<LineNotice> notice;
    };
    // Days are calendar days, not spans of 24 hours. From noon on the 15th, 00:30 on the 16th is
    // half a day away but counts as 1, and 09:00 on the 23rd counts as 8 and is past the limit of
    // 7. An expiry equal to now has already passed. A banned or disabled status gives expired
    // whatever the expiry says, while an unknown status leaves the decision to the date.
    const std::vector<Case> cases = {
        {"later today", lineInfo(QStringLiteral("Active"), localTime(15, 23, 59)), LineNotice{LineNoticeKind::expiresToday, 0}},
        {"tomorrow morning", lineInfo(QStringLiteral("Active"), localTime(16, 0, 30)), LineNotice{LineNoticeKind::expiresSoon, 1}},
        {"in seven days", lineInfo(QStringLiteral("Active"), localTime(22, 9)), LineNotice{LineNoticeKind::expiresSoon, 7}},
        {"in eight days", lineInfo(QStringLiteral("Active"), localTime(23, 9)), std::nullopt},
        {"no expiry", lineInfo(QStringLiteral("Active"), std::nullopt), std::nullopt},
        {"unknown status", lineInfo(QStringLiteral("unknown"), localTime(17, 12)), LineNotice{LineNoticeKind::expiresSoon, 2}},
        {"a minute ago", lineInfo(QStringLiteral("Active"), localTime(15, 11, 59)), LineNotice{LineNoticeKind::expired, 0}},
        {"right now", lineInfo(QStringLiteral("Active"), now), LineNotice{LineNoticeKind::expired, 0}},
        {"banned", lineInfo(QStringLiteral("Banned"), localTime(28, 12)), LineNotice{LineNoticeKind::expired, 0}},
        {"disabled without expiry", lineInfo(QStringLiteral("Disabled"), std::nullopt), LineNotice{LineNoticeKind::expired, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeLineNotice(c.info, now), c.notice);
    }
}

// Each call answers the next scripted reply after the panel's latency.
class ScriptedServerInfoSource final : public ServerInfoSource {
public:
    explicit ScriptedServerInfoSource(std::shared_ptr<ManualScheduler> scheduler) : scheduler_(std::move(scheduler)) {}

    QCoro::Task<Result<ServerInfo>> getServerInfo(ProviderEndpoint endpoint) override
    {
        // Counted before the wait, so a test can check the number of calls right after startLoad,
        // while the reply is still on its way.
        ++calls;
        accounts.append(endpoint.username());
        // The reply is taken when the call starts, so overlapping calls get theirs in the order
        // they began. An empty queue answers with a failure and does not block.
        Result<ServerInfo> reply = replies.empty() ? Result<ServerInfo>::failure(QStringLiteral("no reply scripted")) : replies.front();
        if (!replies.empty()) replies.pop_front();
        co_await scheduler_->delay(kPanelLatency);
        co_return reply;
    }

    std::deque<Result<ServerInfo>> replies;
    int calls = 0;
    QStringList accounts;

private:
    std::shared_ptr<ManualScheduler> scheduler_;
};

class PanelInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Noon leaves room on both sides, so the small advances in most tests do not cross
        // midnight.
        scheduler->clock()->set(localTime(15, 12));
        QObject::connect(&controller, &StateHolderBase::stateChanged, [this] { ++emitted; });
    }

    // Starts a load and lets it run as far as it can without time passing.
    void startLoad(const ProviderEndpoint& endpoint, bool force = false)
    {
        // The task is kept so that finishLoads can wait for its end.
        loads.push_back(controller.load(endpoint, force));
        scheduler->runDue();
    }
    // One advance serves all pending loads, since they wait side by side. The tasks are moved out
    // as they are awaited, so the list must be emptied before the next round.
    void finishLoads()
    {
        scheduler->advance(kPanelLatency);
        for (auto& load : loads) runTask(std::move(load));
        loads.clear();
    }

    static Result<ServerInfo> info(const QString& status) { return Result<ServerInfo>::success(lineInfo(status, localTime(20, 12))); }

    // The order of these members matters: they are initialised from top to bottom, and the source
    // needs the scheduler, while the controller needs all three.
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<ScriptedServerInfoSource> source = std::make_shared<ScriptedServerInfoSource>(scheduler);
    std::shared_ptr<InMemorySecureStore> keychain = std::make_shared<InMemorySecureStore>();
    PanelInfoController controller{std::make_shared<GetServerInfo>(source, std::make_shared<AppLogger>()),
        std::make_shared<SecurePanelNoticeStore>(keychain, scheduler->clock()), scheduler->clock()};
    ProviderEndpoint panel{QStringLiteral("alice"), QStringLiteral("pw"), QStringLiteral("http://panel.example"), AccountSourceType::xtream};
    // Differs from panel in the user name alone, so state kept per server and not per account
    // would mix the two up.
    ProviderEndpoint other{QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("http://panel.example"), AccountSourceType::xtream};
    std::vector<QCoro::Task<>> loads;
    int emitted = 0;
};

TEST_F(PanelInfoTest, OneLoadAtATimeAndReusedForTenMinutes)
{
    // Used in this order: panel, other, the reload after ten minutes, the forced reload.
    source->replies = {info(QStringLiteral("Active")), info(QStringLiteral("Active")), info(QStringLiteral("Expired")), info(QStringLiteral("Banned"))};
    startLoad(panel);
    startLoad(panel);
    // Another account loads side by side.
    startLoad(other);
    // Three loads but two calls: the second one for panel found the first still running and sent
    // nothing of its own.
    EXPECT_EQ(source->calls, 2);
    finishLoads();
    EXPECT_EQ(controller.state().infos.value(panel.accountKey()).status, QStringLiteral("Active"));
    EXPECT_TRUE(controller.state().infos.contains(other.accountKey()));

    scheduler->clock()->advance(std::chrono::minutes(5));
    startLoad(panel);
    // Five minutes on, the stored info still serves and no call goes out.
    EXPECT_EQ(source->calls, 2);

    scheduler->clock()->advance(std::chrono::minutes(5));
    startLoad(panel);
    // At ten minutes the info is too old, so the reuse ends at that mark and not after it.
    EXPECT_EQ(source->calls, 3);
    finishLoads();
    EXPECT_EQ(controller.state().infos.value(panel.accountKey()).status, QStringLiteral("Expired"));

    // Forcing skips the reuse, although the info was loaded a moment ago.
    startLoad(panel, true);
    EXPECT_EQ(source->calls, 4);
    finishLoads();
    EXPECT_EQ(controller.state().infos.value(panel.accountKey()).status, QStringLiteral("Banned"));
    EXPECT_EQ(source->accounts, QStringList({"alice", "bob", "alice", "alice"}));
}

TEST_F(PanelInfoTest, FailedLoadKeepsTheOlderInfoAndRetriesNextTime)
{
    source->replies = {info(QStringLiteral("Active")), Result<ServerInfo>::failure(QStringLiteral("Error fetching server info: down"))};
    startLoad(panel);
    finishLoads();
    const PanelInfoState before = controller.state();
    const int emissions = emitted;

    startLoad(panel, true);
    finishLoads();
    EXPECT_EQ(controller.state(), before);
    // A failed reload publishes nothing, so listeners do not see a change that did not happen.
    EXPECT_EQ(emitted, emissions);

    // The failure is not remembered as a load: the next one goes out (and
    // a success is reused again).
    source->replies = {info(QStringLiteral("Active"))};
    startLoad(panel, true);
    EXPECT_EQ(source->calls, 3);
    finishLoads();
}

TEST_F(PanelInfoTest, PlaylistAndPortalAccountsHaveNoPanelInfo)
{
    // Replies are queued although none should be used: a call made by mistake would then succeed
    // and show up in the state as well as in the count.
    source->replies = {info(QStringLiteral("Active")), info(QStringLiteral("Active"))};
    const ProviderEndpoint playlist{QString(), QString(), QStringLiteral("http://lists.example/a.m3u"), AccountSourceType::m3u};
    const ProviderEndpoint portal{QStringLiteral("00:1A:79:00:00:01"), QString(), QStringLiteral("http://portal.example/c/"), AccountSourceType::stalker};
    startLoad(playlist, true);
    startLoad(portal, true);
    finishLoads();
    EXPECT_EQ(source->calls, 0);
    EXPECT_TRUE(controller.state().infos.isEmpty());
    EXPECT_FALSE(runTask(controller.lineNoticeFor(playlist)));
    EXPECT_FALSE(runTask(controller.lineNoticeFor(portal)));
}

TEST_F(PanelInfoTest, ClosedControllerPublishesNothingLate)
{
    source->replies = {info(QStringLiteral("Active")), info(QStringLiteral("Active"))};
    startLoad(panel);
    // Closed between the request and its reply, so the reply arrives at a controller that must
    // drop it.
    controller.close();
    finishLoads();
    // Zero also shows that starting a load does not emit by itself.
    EXPECT_EQ(emitted, 0);
    EXPECT_TRUE(controller.state().infos.isEmpty());
}

TEST_F(PanelInfoTest, NoticeOncePerLocalDay)
{
    // Half an hour before midnight, so that the one hour added below changes the local date.
    scheduler->clock()->set(localTime(15, 23, 30));
    source->replies = {Result<ServerInfo>::success(lineInfo(QStringLiteral("Active"), localTime(18, 12)))};
    EXPECT_FALSE(runTask(controller.lineNoticeFor(panel))) << "no info loaded yet";
    // Without info there is nothing to show, and the store is not even asked.
    EXPECT_EQ(keychain->readCount(), 0);
    startLoad(panel);
    finishLoads();

    EXPECT_EQ(runTask(controller.lineNoticeFor(panel)), (LineNotice{LineNoticeKind::expiresSoon, 3}));
    // Handing out the notice is what records the day, under a key of its own for each account and
    // as a local date. The next call on that day finds it and returns nothing.
    EXPECT_EQ(keychain->values().value(QStringLiteral("panel_notice_day_") + panel.accountKey()), QStringLiteral("2026-01-15"));
    EXPECT_FALSE(runTask(controller.lineNoticeFor(panel)));

    // Past local midnight the notice is due again, once.
    scheduler->clock()->advance(std::chrono::hours(1));
    // The days left are worked out anew from the stored info: from the 16th to the 18th is 2, with
    // no new load.
    EXPECT_EQ(runTask(controller.lineNoticeFor(panel)), (LineNotice{LineNoticeKind::expiresSoon, 2}));
    EXPECT_EQ(keychain->values().value(QStringLiteral("panel_notice_day_") + panel.accountKey()), QStringLiteral("2026-01-16"));
    EXPECT_FALSE(runTask(controller.lineNoticeFor(panel)));
}

TEST_F(PanelInfoTest, KeychainFailuresCostOnlyTheNotice)
{
    source->replies = {Result<ServerInfo>::success(lineInfo(QStringLiteral("Expired"), std::nullopt))};
    startLoad(panel);
    finishLoads();
    // Made after the load, so it holds just what the notice calls log.
    LogCapture log;
    // Both failures silence the notice. If the day can't be read it is unknown whether it was
    // shown, and if it can't be written it could come back again the same day.
    for (auto operation : {InMemorySecureStore::Operation::read, InMemorySecureStore::Operation::write}) {
        // Clears the failure of the round before, so each round tests a single operation.
        keychain->setAllFailing(false);
        keychain->setFailing(operation, true);
        EXPECT_FALSE(runTask(controller.lineNoticeFor(panel)));
    }
    EXPECT_TRUE(log.lines().isEmpty());
    keychain->setAllFailing(false);
    // The failed attempts left no day behind, so the notice is still due once the store works
    // again.
    EXPECT_EQ(runTask(controller.lineNoticeFor(panel)), (LineNotice{LineNoticeKind::expired, 0}));
}

} // namespace
} // namespace tavelin
