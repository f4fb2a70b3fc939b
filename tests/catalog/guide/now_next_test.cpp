/*
 * Drives the now-and-next guide logic on a manual clock: first the programme timing rules, then
 * the prefetch queue, then the controller that loads through it. The fakes hold loads and guide
 * answers open until a test completes them, so overlaps, late endings and timeouts happen at
 * chosen moments. Queue tests read the order of starts from HeldLoads; controller tests read the
 * requests from HeldGetEpg and the outcome from the controller's state. Many steps advance the
 * scheduler by 400 ms, the gap the queue leaves between the starts of two loads.
 */
#include "app/catalog/guide/now_next_controller.h"
#include "app/catalog/guide/now_next_prefetch_queue.h"
#include "app/catalog/guide/programme_timing.h"
#include "app/core/completion.h"
#include "app/providers/accounts/account_repository.h"
#include "app/providers/accounts/account_use_cases.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::ManualClock;
using testing::ManualScheduler;

// One minute in microseconds. The 64-bit type matters for the products below: 24 * 60 minutes are
// 86,400,000,000 microseconds, too many for a 32-bit int.
constexpr std::int64_t kMinute = 60LL * 1000000;

// Times are minutes relative to now, negative for the past. An absent value leaves the field
// unset, which the timing rules treat differently from 0.
EpgProgram programme(const Instant& now, const char* title, std::optional<int> startMinutes, std::optional<int> endMinutes)
{
    EpgProgram out;
    out.title = QString::fromUtf8(title);
    if (startMinutes) out.startTime = now.addMicroseconds(*startMinutes * kMinute);
    if (endMinutes) out.endTime = now.addMicroseconds(*endMinutes * kMinute);
    return out;
}

QStringList titles(const QList<EpgProgram>& programmes)
{
    QStringList out;
    for (const EpgProgram& p : programmes) out.append(p.title.value_or(QString()));
    return out;
}

TEST(ProgrammeTiming, RunningUpcomingAndProgress)
{
    const Instant now = *Instant::fromUtcFields(2024, 1, 15, 20, 15);
    // Runs from 20:00 to 21:00 with now at 20:15, so 15 of 60 minutes give the progress 0.25.
    const EpgProgram show = programme(now, "show", -15, 45);
    EXPECT_TRUE(isProgrammeRunning(show, now));
    EXPECT_EQ(programmeProgress(show, now), 0.25);
    // The start belongs to the programme and the end does not. At the moment one show ends and
    // another starts, only the second is running.
    EXPECT_FALSE(isProgrammeRunning(programme(now, "ended", -60, 0), now));
    EXPECT_TRUE(isProgrammeRunning(programme(now, "starts now", 0, 30), now));
    EXPECT_FALSE(isProgrammeRunning(programme(now, "no end", -5, std::nullopt), now));
    // The result is an optional, so these checks expect no value at all, which is not the same as
    // a progress of 0.0. A zero length would leave nothing to divide by.
    EXPECT_FALSE(programmeProgress(programme(now, "zero length", 0, 0), now));
    EXPECT_FALSE(programmeProgress(programme(now, "later", 10, 20), now));
    // Whole seconds only: 1 of 3 seconds, the half second dropped.
    EpgProgram short3;
    short3.startTime = now.addMicroseconds(-1500000);
    short3.endTime = now.addMicroseconds(1500000);
    EXPECT_NEAR(*programmeProgress(short3, now), 1.0 / 3.0, 1e-9);

    // The list is out of order on purpose, as the result must be sorted by start: -15, 0, 120 and
    // 1439 minutes. A start 1439 minutes ahead is inside the window and one at 1440 is outside. A
    // programme without a start or already ended is left out, while one starting now is kept even
    // without an end.
    const QList<EpgProgram> guide = {programme(now, "tomorrow night", 24 * 60, 25 * 60), programme(now, "late", 120, 180),
        programme(now, "no start", std::nullopt, 30), show, programme(now, "ended", -90, -15), programme(now, "almost a day", 24 * 60 - 1, 24 * 60 + 30),
        programme(now, "now without end", 0, std::nullopt)};
    EXPECT_EQ(titles(upcomingProgrammes(guide, now)),
        (QStringList{QStringLiteral("show"), QStringLiteral("now without end"), QStringLiteral("late"), QStringLiteral("almost a day")}));
}

// Loads the test finishes by hand, in any order.
struct HeldLoads {
    struct Load {
        QString key;
        Instant startedAt;
        std::shared_ptr<Completion> done = std::make_shared<Completion>();
    };
    std::vector<std::shared_ptr<Load>> started;

    // Loads never finished end with the fake, so their frames go too.
    ~HeldLoads()
    {
        // The list is taken out before anything is completed, because completing a load can run
        // waiting code. The loop then walks its own copy, whatever happens to started.
        for (const auto& load : std::exchange(started, {})) load->done->complete();
    }

    NowNextPrefetchQueue::Load make(const QString& key, const ManualClock& clock)
    {
        // The captures live in the lambda, not in the coroutine's frame. They are read only before
        // the first suspension; after it the frame needs just its own locals.
        return [this, key, &clock]() -> QCoro::Task<> {
            // The time is taken when the queue runs the load, not when the request is queued, so
            // tests can measure the gap between starts.
            auto load = std::make_shared<Load>(Load{key, clock.now()});
            started.push_back(load);
            auto waiting = Completion::waitFor(load->done);
            co_await waiting;
        };
    }
    QStringList keys() const
    {
        QStringList out;
        for (const auto& load : started) out.append(load->key);
        return out;
    }
};

class PrefetchQueueTest : public ::testing::Test {
protected:
    void urgent(const QString& key) { queue.enqueueUrgent(key, loads.make(key, *clock)); }
    void background(const QString& key) { queue.enqueueBackground(key, loads.make(key, *clock)); }

    // Members are built in the order they are declared: the scheduler needs the clock, and the
    // queue needs the scheduler.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
    // Before the queue, so that the queue is gone when the held loads end.
    HeldLoads loads;
    NowNextPrefetchQueue queue{scheduler};
};

TEST_F(PrefetchQueueTest, EightUrgentRequestsKeepTheSixNewestAndServeTheNewestFirst)
{
    const Instant start = clock->now();
    // Request 1 starts at once on the idle queue and no longer counts as waiting. Requests 2 to 7
    // fill the six places, and 8 then displaces 2, the oldest.
    for (int i = 1; i <= 8; ++i) urgent(QString::number(i));
    EXPECT_EQ(loads.keys(), QStringList{QStringLiteral("1")});
    // The second was pushed out by the seventh and the eighth.
    EXPECT_EQ(queue.urgentKeys(), (QStringList{"3", "4", "5", "6", "7", "8"}));

    // The first ends after 100 ms, but the next starts only 400 ms after it started.
    scheduler->advance(100ms);
    loads.started[0]->done->complete();
    // 100 ms and 299 ms make 399 ms, one short of the gap, so the free place alone does not start
    // the next load. The last millisecond does.
    scheduler->advance(299ms);
    EXPECT_EQ(loads.started.size(), 1u);
    scheduler->advance(1ms);
    ASSERT_EQ(loads.keys(), (QStringList{"1", "8"}));
    EXPECT_EQ(loads.started[1]->startedAt.microsecondsSince(start), 400000);

    // One at a time: a load that ends late holds the next back until it ends.
    scheduler->advance(5s);
    EXPECT_EQ(loads.started.size(), 2u);
    // Index 1 is request 8. Completing indices 1 to 5 ends 8, 7, 6, 5 and 4 and lets the next one
    // start each time, so 3 is running when the loop ends.
    for (std::size_t i = 1; i < 6; ++i) {
        loads.started[i]->done->complete();
        scheduler->advance(400ms);
    }
    EXPECT_EQ(loads.keys(), (QStringList{"1", "8", "7", "6", "5", "4", "3"}));
    EXPECT_TRUE(queue.urgentKeys().isEmpty());
}

TEST_F(PrefetchQueueTest, ALoadLongerThan15SecondsFreesTheQueueOnce)
{
    urgent(QStringLiteral("slow"));
    urgent(QStringLiteral("next"));
    urgent(QStringLiteral("third"));
    scheduler->advance(14999ms);
    EXPECT_EQ(loads.keys(), QStringList{QStringLiteral("slow")});
    // The limit falls at exactly 15,000 ms after the start. The place goes to the newest waiting
    // request, so "third" comes before "next".
    scheduler->advance(1ms);
    EXPECT_EQ(loads.keys(), (QStringList{"slow", "third"}));
    EXPECT_EQ(queue.running(), 1);
    // The slow one ending late does not free a second place.
    loads.started[0]->done->complete();
    // A second is longer than the gap, so only the occupied place can keep "next" waiting. If the
    // late ending lowered the count of running loads, "next" would start beside "third".
    scheduler->advance(1s);
    EXPECT_EQ(queue.running(), 1);
    EXPECT_EQ(loads.started.size(), 2u);
    loads.started[1]->done->complete();
    // No more time has to pass: "third" started over 400 ms ago, so "next" may start as soon as
    // the place is free.
    scheduler->advance(0ms);
    EXPECT_EQ(loads.keys(), (QStringList{"slow", "third", "next"}));
}

TEST_F(PrefetchQueueTest, BackgroundRequestsWaitBehindUrgentOnes)
{
    // Takes the only place, so that the requests after it stay in their lists and can be
    // inspected.
    urgent(QStringLiteral("busy"));
    background(QStringLiteral("a"));
    background(QStringLiteral("b"));
    background(QStringLiteral("a"));
    urgent(QStringLiteral("u"));
    // Waiting as urgent: a background request for it is ignored.
    background(QStringLiteral("u"));
    // Waiting in the background: an urgent request moves it.
    urgent(QStringLiteral("b"));
    // The same urgent key twice: one entry, now the newest.
    urgent(QStringLiteral("u"));
    // The urgent list went from u to u, b, and the repeated u then moved behind b. The newest
    // entry is at the end and is served first.
    EXPECT_EQ(queue.urgentKeys(), (QStringList{"b", "u"}));
    EXPECT_EQ(queue.backgroundKeys(), QStringList{QStringLiteral("a")});
    queue.removeBackground(QStringLiteral("a"));
    EXPECT_TRUE(queue.backgroundKeys().isEmpty());

    // The background list stops at 60 and still begins with bg0, so too many requests cost later
    // ones. The urgent list does the opposite and gives up its oldest.
    for (int i = 0; i < 70; ++i) background(QStringLiteral("bg") + QString::number(i));
    EXPECT_EQ(queue.backgroundKeys().size(), 60);
    EXPECT_EQ(queue.backgroundKeys().first(), QStringLiteral("bg0"));
    for (int i = 0; i < 4; ++i) {
        // The last started load is the one running, since the queue runs one at a time. The four
        // rounds end busy, u, b and bg0 in turn, which leaves bg1 running.
        loads.started.back()->done->complete();
        scheduler->advance(400ms);
    }
    // Urgent newest first, then the background oldest first.
    EXPECT_EQ(loads.keys(), (QStringList{"busy", "u", "b", "bg0", "bg1"}));

    // Closing empties both lists and refuses new requests. The load still running may end, but
    // nothing follows it, so the number of starts stays at 5.
    queue.close();
    urgent(QStringLiteral("after"));
    loads.started.back()->done->complete();
    scheduler->advance(1s);
    EXPECT_EQ(loads.started.size(), 5u);
    EXPECT_TRUE(queue.urgentKeys().isEmpty());
    EXPECT_TRUE(queue.backgroundKeys().isEmpty());
}

// The accounts the test sets; the first is the selected one.
class ListedAccounts final : public AccountRepository {
public:
    QCoro::Task<Result<std::vector<ProviderAccount>>> getAllAccounts() override
    {
        // Reads the list at the time of the call, so a test that clears accounts changes the next
        // lookup.
        co_return Result<std::vector<ProviderAccount>>::success(accounts);
    }
    QCoro::Task<Result<ProviderAccount>> addAccount(ProviderAccount account) override { co_return Result<ProviderAccount>::success(account); }
    QCoro::Task<Result<ProviderAccount>> updateAccount(ProviderAccount account) override { co_return Result<ProviderAccount>::success(account); }
    QCoro::Task<Result<ProviderAccount>> markLastUsed(QString) override { co_return Result<ProviderAccount>::failure(QStringLiteral("unused")); }
    QCoro::Task<VoidResult> deleteAccount(QString) override { co_return VoidResult::success(); }
    QCoro::Task<VoidResult> resetLocalStore() override { co_return VoidResult::success(); }

    std::vector<ProviderAccount> accounts;
};

// Guide answers the test gives by hand, or at once when it says so.
class HeldGetEpg final : public UseCase<EpgRequest, EpgData> {
public:
    using UseCase::UseCase;

    struct Call {
        EpgRequest request;
        std::shared_ptr<Completion> done = std::make_shared<Completion>();
        // A call released by the destructor without an answer ends with this failure, so the
        // waiting code gets a valid result to return.
        Result<EpgData> result = Result<EpgData>::failure(QStringLiteral("not answered"));
    };
    std::vector<std::shared_ptr<Call>> calls;
    // When set, execute() returns without suspending, so the entry is there as soon as request()
    // has started the load. The call is still recorded and counted.
    std::optional<Result<EpgData>> answerAtOnce;

    // Calls never answered end with the fake, so their frames go too.
    ~HeldGetEpg() override
    {
        for (const auto& call : calls) call->done->complete();
    }

    void answer(std::size_t index, Result<EpgData> result)
    {
        // The result goes in before the completion, because completing can resume execute(), which
        // then reads it.
        calls.at(index)->result = std::move(result);
        calls.at(index)->done->complete();
    }

protected:
    QCoro::Task<Result<EpgData>> execute(std::optional<EpgRequest> request) override
    {
        auto call = std::make_shared<Call>();
        call->request = *request;
        calls.push_back(call);
        if (answerAtOnce) co_return *answerAtOnce;
        auto waiting = Completion::waitFor(call->done);
        co_await waiting;
        co_return call->result;
    }
};

class NowNextControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The controller finds the endpoint through the selected account, so one must be listed
        // before the first request.
        accounts->accounts.push_back(ProviderAccount(QStringLiteral("a1"), QStringLiteral("Panel"),
            ProviderEndpoint(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("http://panel.example"), AccountSourceType::xtream),
            clock->now(), clock->now()));
        // Counting the state changes lets a test show that a dropped answer published nothing, not
        // merely that no entry appeared.
        QObject::connect(controller.get(), &StateHolderBase::stateChanged, [this] { ++published; });
    }

    Result<EpgData> guide(QList<EpgProgram> programmes) const
    {
        EpgData data;
        // An empty guide is a success without data, which is different from a failed load.
        data.hasEpgData = !programmes.isEmpty();
        data.programs = std::move(programmes);
        return Result<EpgData>::success(data);
    }

    // Null when the channel has no entry. The pointer leads into the controller's current state,
    // so fetch it again after a step that changes the state.
    const NowNextEntry* entry(const QString& key) const { return controller->state().entry(key); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<ListedAccounts> accounts = std::make_shared<ListedAccounts>();
    std::shared_ptr<HeldGetEpg> getEpg = std::make_shared<HeldGetEpg>(logger);
    std::unique_ptr<NowNextController> controller = std::make_unique<NowNextController>(
        getEpg, std::make_shared<GetSelectedAccount>(accounts, logger), logger, clock, scheduler);
    int published = 0;
};

TEST_F(NowNextControllerTest, LoadsTheChannelAndPicksCurrentAndNext)
{
    const Instant now = clock->now();
    controller->request(QStringLiteral("1234"), QStringLiteral("news.uk"), QStringLiteral("News"), true);
    ASSERT_EQ(getEpg->calls.size(), 1u);
    EXPECT_TRUE(controller->state().loading.contains(QStringLiteral("1234")));
    const EpgRequest& asked = getEpg->calls[0]->request;
    EXPECT_EQ(asked.endpoint.url(), QStringLiteral("http://panel.example"));
    EXPECT_EQ(asked.channel, (EpgChannelRef{1234, QStringLiteral("news.uk"), QStringLiteral("News")}));

    // The answer is out of order and includes an ended programme. At minute 0 the one from -10 to
    // 20 is current, the one starting at 20 is next, and the held list is sorted with the ended
    // one gone.
    getEpg->answer(0, guide({programme(now, "later", 60, 90), programme(now, "on air", -10, 20), programme(now, "next", 20, 60),
                          programme(now, "ended", -60, -10)}));
    const NowNextEntry* held = entry(QStringLiteral("1234"));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->current->title, QStringLiteral("on air"));
    EXPECT_EQ(held->next->title, QStringLiteral("next"));
    EXPECT_TRUE(held->hasData);
    EXPECT_EQ(held->fetchedAt, now);
    EXPECT_EQ(titles(held->programmes), (QStringList{"on air", "next", "later"}));
    EXPECT_FALSE(controller->state().loading.contains(QStringLiteral("1234")));

    // Without a guide id the key is asked for; a key that is no number has stream id 0.
    controller->request(QStringLiteral("abc"), QString(), QString(), true);
    scheduler->advance(400ms);
    ASSERT_EQ(getEpg->calls.size(), 2u);
    EXPECT_EQ(getEpg->calls[1]->request.channel.streamId, 0);
    EXPECT_EQ(getEpg->calls[1]->request.channel.guideKey, QStringLiteral("abc"));
    // Nothing for an empty key.
    controller->request(QString(), QStringLiteral("x"), QString(), true);
    // Waiting out the gap shows that the request was discarded and is not just queued behind the
    // previous load.
    scheduler->advance(400ms);
    EXPECT_EQ(getEpg->calls.size(), 2u);
}

TEST_F(NowNextControllerTest, CurrentAndNextAtTheEdges)
{
    using Guide = std::function<QList<EpgProgram>(const Instant&)>;
    struct Case {
        const char* name;
        Guide programmes;
        const char* current;
        const char* next;
    };
    // An open end keeps a programme from being current. If it began earlier it is neither current
    // nor next; if it begins right now it counts as next.
    const Case cases[] = {
        {"on air without an end", [](const Instant& now) { return QList<EpgProgram>{programme(now, "open", -10, std::nullopt), programme(now, "after", 5, 30)}; },
            nullptr, "after"},
        {"starts now with an end", [](const Instant& now) { return QList<EpgProgram>{programme(now, "now", 0, 30), programme(now, "after", 30, 60)}; },
            "now", "after"},
        {"starts now without an end",
            [](const Instant& now) { return QList<EpgProgram>{programme(now, "now", 0, std::nullopt), programme(now, "after", 30, 60)}; }, nullptr, "now"},
        {"nothing left", [](const Instant& now) { return QList<EpgProgram>{programme(now, "ended", -30, -1)}; }, nullptr, nullptr},
    };
    // A missing programme becomes a missing title, so the comparison with a null expectation works
    // without a separate check.
    const auto title = [](const std::optional<EpgProgram>& p) { return p ? p->title : std::nullopt; };
    const auto expected = [](const char* text) { return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt; };
    int key = 0;
    for (const Case& c : cases) {
        const QString channel = QString::number(++key);
        // The gap since the previous case must be over, or the request would wait and the entry
        // would be missing. The guide is built after this step, so its minutes count from the time
        // of the request.
        scheduler->advance(400ms);
        getEpg->answerAtOnce = guide(c.programmes(clock->now()));
        controller->request(channel, QString(), QString(), true);
        const NowNextEntry* held = entry(channel);
        ASSERT_TRUE(held) << c.name;
        EXPECT_EQ(title(held->current), expected(c.current)) << c.name;
        EXPECT_EQ(title(held->next), expected(c.next)) << c.name;
    }
}

TEST_F(NowNextControllerTest, AnAnswerIsReusedForTenMinutesEvenAFailure)
{
    getEpg->answerAtOnce = Result<EpgData>::failure(QStringLiteral("Error fetching EPG data: down"));
    controller->request(QStringLiteral("7"), QString(), QString(), true);
    const NowNextEntry* failed = entry(QStringLiteral("7"));
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->hasData);
    EXPECT_TRUE(failed->programmes.isEmpty());

    // A failed answer is held like a good one. After 9 minutes and 400 ms it is still reused; one
    // more minute takes it past ten, and the guide is asked again.
    scheduler->advance(9min);
    controller->request(QStringLiteral("7"), QString(), QString(), true);
    scheduler->advance(400ms);
    EXPECT_EQ(getEpg->calls.size(), 1u);
    scheduler->advance(1min);
    controller->request(QStringLiteral("7"), QString(), QString(), true);
    EXPECT_EQ(getEpg->calls.size(), 2u);

    // Without a selected account the guide is not asked at all.
    accounts->accounts.clear();
    // The channel still gets an entry, marked as without data, although no guide call was made.
    controller->request(QStringLiteral("8"), QString(), QString(), true);
    scheduler->advance(400ms);
    EXPECT_EQ(getEpg->calls.size(), 2u);
    ASSERT_TRUE(entry(QStringLiteral("8")));
    EXPECT_FALSE(entry(QStringLiteral("8"))->hasData);
}

TEST_F(NowNextControllerTest, HoldsAtMost500ChannelsDroppingTheOldest)
{
    getEpg->answerAtOnce = guide({});
    // Channels 0 to 500 are one more than the limit. The 400 ms steps give each a later fetch
    // time, so channel 0 is the oldest and goes.
    for (int i = 0; i < 501; ++i) {
        controller->request(QString::number(i), QString(), QString(), true);
        scheduler->advance(400ms);
    }
    EXPECT_EQ(controller->state().entries.size(), 500);
    EXPECT_EQ(controller->state().order.size(), 500);
    EXPECT_FALSE(entry(QStringLiteral("0")));
    EXPECT_TRUE(entry(QStringLiteral("1")));
    EXPECT_TRUE(entry(QStringLiteral("500")));

    // Answers of one moment: the channel just answered stays, the first of the others goes.
    clock->advance(11min);
    const Instant frozen = clock->now();
    controller->request(QStringLiteral("1"), QString(), QString(), true);
    scheduler->advance(400ms);
    // Returns to the moment channel 1 was answered, so "new" gets the same fetch time. Refreshing
    // 1 left 500 entries; "new" makes 501, and 2 goes as the first of the older ones.
    clock->set(frozen);
    controller->request(QStringLiteral("new"), QString(), QString(), true);
    EXPECT_TRUE(entry(QStringLiteral("1")));
    EXPECT_TRUE(entry(QStringLiteral("new")));
    EXPECT_FALSE(entry(QStringLiteral("2")));
}

TEST_F(NowNextControllerTest, ResultsAfterAResetOrCloseAreDropped)
{
    controller->request(QStringLiteral("1"), QString(), QString(), true);
    // Waits behind the load of channel 1, so the reset meets both a running load and a waiting
    // request.
    controller->request(QStringLiteral("2"), QString(), QString(), true);
    ASSERT_EQ(getEpg->calls.size(), 1u);
    controller->reset();
    EXPECT_EQ(controller->state(), NowNextState());
    EXPECT_TRUE(controller->queue().urgentKeys().isEmpty());
    // Taken after the reset, whose own state change must not be mixed up with one caused by the
    // late answer.
    const int before = published;
    getEpg->answer(0, guide({programme(clock->now(), "late", -5, 5)}));
    EXPECT_EQ(published, before);
    EXPECT_FALSE(entry(QStringLiteral("1")));

    // The queue stays open after a reset.
    scheduler->advance(400ms);
    controller->request(QStringLiteral("3"), QString(), QString(), true);
    // The second call is the one for channel 3, which shows that the waiting request for channel 2
    // did not survive the reset.
    ASSERT_EQ(getEpg->calls.size(), 2u);
    controller->close();
    getEpg->answer(1, guide({}));
    EXPECT_FALSE(entry(QStringLiteral("3")));
    controller->request(QStringLiteral("4"), QString(), QString(), true);
    scheduler->advance(1s);
    EXPECT_EQ(getEpg->calls.size(), 2u);
}

TEST_F(NowNextControllerTest, ALoadOutlivingItsControllerDoesNoHarm)
{
    controller->request(QStringLiteral("1"), QString(), QString(), true);
    ASSERT_EQ(getEpg->calls.size(), 1u);
    // This destroys the controller through its unique_ptr; it is not the controller's own reset().
    // The guide call is still suspended and resumes below with the controller gone.
    controller.reset();
    getEpg->answer(0, guide({}));
    // Goes beyond the 15-second limit, so a timeout still scheduled for that load would also fall
    // due after the controller's end.
    scheduler->advance(20s);
}

} // namespace
} // namespace tavelin
