/*
 * Runs a PlayerItemOpener against a real PlayerController whose engine and stream source are
 * fakes, so that what an open causes can be read back afterwards. An open goes from a queue index
 * and an account to a source request, then through the controller to the engine's open and seek.
 * The resume point comes from a hook that the fixture answers. Other tests make the source fail,
 * hold its answer back or take the account away, to check which opens must leave no trace.
 */
#include "app/core/completion.h"
#include "app/player/engine/player_item_opener.h"
#include "app/providers/streams/stream_source_builder.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::ControllerParts;
using testing::FakeMediaEngine;
using testing::ManualScheduler;
using testing::runTask;
using testing::ScriptedStreamSource;

// The two entries differ in id, title, extension and duration, so a request built from the wrong
// one fails the checks. Content type and series id together give the track choice key "series:55".
PlayerQueue seriesQueue()
{
    PlayerQueue queue;
    queue.contentType = u"series"_qs;
    queue.seriesId = u"55"_qs;
    queue.items = {PlayerQueueItem{.id = u"101"_qs, .title = u"Pilot"_qs, .containerExtension = u"mkv"_qs, .durationSecs = 2700, .season = 1, .episode = 1},
        PlayerQueueItem{.id = u"102"_qs, .title = u"Second"_qs, .containerExtension = u"mp4"_qs, .durationSecs = 2650, .season = 1, .episode = 2}};
    return queue;
}

// Member order matters: the controller is built from `parts`, which needs the engine and
// scheduler, and the opener refers to the controller, so it is declared last and destroyed first.
class PlayerItemOpenerTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<FakeMediaEngine> engine = std::make_shared<FakeMediaEngine>();
    ControllerParts parts{engine, scheduler, scheduler->clock()};
    std::unique_ptr<PlayerController> controller = testing::makeController(parts);
    std::shared_ptr<ScriptedStreamSource> sources = std::make_shared<ScriptedStreamSource>();
    Micros storedResume{0};
    QList<int> prepared;
    // The resume hook reads `storedResume` when it is called, so a test can change the value
    // between two opens.
    PlayerItemOpener opener{seriesQueue(), sources, *controller, parts.translator,
        PlayerItemOpener::Hooks{[this](PlayerQueueItem, StreamType) -> QCoro::Task<Micros> { co_return storedResume; },
            [this](int index, const PlayerQueueItem&, StreamType) { prepared.append(index); }}};

    void SetUp() override
    {
        opener.setAccount(ProviderAccount(u"a1"_qs, u"Panel"_qs,
            ProviderEndpoint(u"user"_qs, u"pass"_qs, u"http://panel.example"_qs, AccountSourceType::xtream),
            Instant::fromMillisecondsSinceEpoch(0), std::nullopt));
    }
};

TEST_F(PlayerItemOpenerTest, OpensTheItemsSourceAtItsResumePoint)
{
    storedResume = Micros(10'000'000);
    runTask(opener.openItemAt(1));
    ASSERT_EQ(sources->requests.size(), 1);
    const StreamSourceParams& asked = sources->requests.first();
    EXPECT_EQ(asked.contentType, u"series"_qs);
    EXPECT_EQ(asked.streamId, u"102"_qs);
    EXPECT_EQ(asked.extensions, u"mp4"_qs);
    EXPECT_EQ(asked.title, u"Second"_qs);
    EXPECT_EQ(asked.durationSecs, std::optional<std::int64_t>(2650));
    EXPECT_EQ(engine->openedUrls(), QStringList{u"http://panel.example/102"_qs});
    // The primary address comes before the backup; the engine accepted the first, so the second
    // stays an unopened candidate.
    EXPECT_EQ(controller->candidateUrls(), (QStringList{u"http://panel.example/102"_qs, u"http://backup.example/102"_qs}));
    EXPECT_EQ(*engine->opens.first().headers.find(u"Referer"_qs), u"http://panel.example/"_qs);
    EXPECT_EQ(controller->trackChoiceKey(), std::optional<QString>(u"series:55"_qs));
    EXPECT_EQ(controller->preferredLanguage(), u"en"_qs);
    EXPECT_EQ(engine->seeks, QList<Micros>{Micros(10'000'000)});
    // 10'000'000 microseconds is exactly ten seconds, so the limit for announcing a resume
    // includes its own value.
    EXPECT_EQ(opener.pendingResumeNotice(), std::optional<Micros>(Micros(10'000'000)));
    EXPECT_EQ(prepared, QList<int>{1});

    // Just under ten seconds is sought but not announced.
    storedResume = Micros(9'900'000);
    runTask(opener.openItemAt(0));
    EXPECT_EQ(engine->seeks.last(), Micros(9'900'000));
    EXPECT_EQ(opener.pendingResumeNotice(), std::nullopt);
    EXPECT_EQ(opener.previousIndex(), std::optional<int>(1));

    // The current entry is not opened again; a given position wins over the stored one.
    runTask(opener.playItemAt(0));
    // The two requests are those for entries 1 and 0; playItemAt(0) finds entry 0 current and adds
    // none.
    EXPECT_EQ(sources->requests.size(), 2);
    runTask(opener.openItemAt(1, Micros(42'000'000)));
    EXPECT_EQ(engine->seeks.last(), Micros(42'000'000));
}

TEST_F(PlayerItemOpenerTest, AFailedSourceShowsItsError)
{
    sources->fail = true;
    runTask(opener.openItemAt(0));
    EXPECT_TRUE(engine->opens.isEmpty());
    // The viewer gets a translated message, not the failure text that the source returned.
    EXPECT_EQ(controller->state().errorMessage, u"No playable address was found for this item."_qs);
    EXPECT_FALSE(opener.hasOpenedItem());
}

TEST_F(PlayerItemOpenerTest, ANewerOpenDiscardsTheSourceOfAnOlderOne)
{
    const auto held = std::make_shared<Completion>();
    sources->hold = held;
    // The call runs until it waits inside the source, which has copied `hold` by then. Resetting
    // `hold` afterwards lets the second request through and leaves the first one waiting.
    auto first = opener.openItemAt(0);
    sources->hold.reset();
    runTask(opener.openItemAt(1));
    EXPECT_EQ(engine->openedUrls(), QStringList{u"http://panel.example/102"_qs});
    // The first request answers late: its source goes nowhere.
    held->complete();
    runTask(std::move(first));
    EXPECT_EQ(engine->openedUrls(), QStringList{u"http://panel.example/102"_qs});
    EXPECT_EQ(opener.currentIndex(), std::optional<int>(1));

    // An unmounted page drops its open the same way.
    const auto late = std::make_shared<Completion>();
    sources->hold = late;
    auto pending = opener.openItemAt(0);
    opener.unmount();
    late->complete();
    runTask(std::move(pending));
    // The count is still the one open of entry 1: neither late source reached the engine.
    EXPECT_EQ(engine->opens.size(), 1);
}

TEST_F(PlayerItemOpenerTest, NothingHappensWithoutAnAccountOrOutsideTheQueue)
{
    // The account is still set here, so the index alone stops these two opens; the third has a
    // valid index and lacks the account.
    runTask(opener.openItemAt(5));
    runTask(opener.openItemAt(-1));
    opener.setAccount(std::nullopt);
    runTask(opener.openItemAt(0));
    EXPECT_TRUE(sources->requests.isEmpty());
    EXPECT_EQ(opener.currentIndex(), std::nullopt);
}

} // namespace
} // namespace tavelin
