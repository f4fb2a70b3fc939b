#include "app/player/subtitles/subtitle_controller.h"
#include "app/player/subtitles/subtitle_overlay_model.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/player/subtitles/subtitle_fakes.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::onlineSubtitle;
using testing::runTask;
using testing::ScriptedSubtitleApi;

const QString kTwoCues = QStringLiteral("1\n00:00:10,000 --> 00:00:12,000\nFirst\n\n2\n00:00:20,000 --> 00:00:21,000\nSecond\n");

SubtitleSearchQuery movieQuery(qint64 tmdbId)
{
    return SubtitleSearchQuery{tmdbId, QStringLiteral("A Film"), 2001, QString(), std::nullopt, std::nullopt, {QStringLiteral("tr"), QStringLiteral("en")}};
}

struct SubtitleRig {
    std::shared_ptr<ScriptedSubtitleApi> api = std::make_shared<ScriptedSubtitleApi>();
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<OnlineSubtitleRepository> repository = std::make_shared<OnlineSubtitleRepository>(api, logger);
    std::unique_ptr<SubtitleController> controller = std::make_unique<SubtitleController>(
        std::make_shared<SearchOnlineSubtitles>(repository, logger), std::make_shared<DownloadOnlineSubtitle>(repository, logger));

    const SubtitleState& state() const { return controller->state(); }
    void showSubtitle(const QString& srt, const char* id = "sub-1")
    {
        api->files.insert(QString::fromUtf8(id), srt);
        ASSERT_TRUE(runTask(controller->download(onlineSubtitle(id, "en"))));
    }
};

TEST(SubtitleControllerTest, QueriesSearchOncePerItemAndDropLateReplies)
{
    SubtitleRig rig;
    const QList<OnlineSubtitle> hits{onlineSubtitle("a", "en"), onlineSubtitle("b", "tr")};
    rig.api->searches.push_back({hits});
    runTask(rig.controller->setQuery(movieQuery(1)));
    EXPECT_EQ(rig.state().results, hits);
    EXPECT_EQ(rig.state().languages, (QStringList{QStringLiteral("tr"), QStringLiteral("en")}));

    // The same item again asks nothing.
    runTask(rig.controller->setQuery(movieQuery(1)));
    EXPECT_EQ(rig.api->queries.size(), 1);

    // A failed search is searched again for an equal query, and by retry.
    rig.api->searches.push_back({{}, true});
    runTask(rig.controller->setQuery(movieQuery(2)));
    EXPECT_TRUE(rig.state().searchFailed);
    EXPECT_TRUE(rig.state().results.isEmpty());
    rig.api->searches.push_back({{}, true});
    runTask(rig.controller->setQuery(movieQuery(2)));
    EXPECT_EQ(rig.api->queries.size(), 3);
    rig.api->searches.push_back({hits});
    runTask(rig.controller->retrySearch());
    EXPECT_FALSE(rig.state().searchFailed);
    EXPECT_EQ(rig.state().results, hits);
    runTask(rig.controller->retrySearch());
    EXPECT_EQ(rig.api->queries.size(), 4);

    // A reply for the previous item that lands after the next item opened.
    auto late = std::make_shared<Completion>();
    rig.api->searches.push_back({{onlineSubtitle("old", "en")}, false, late});
    auto first = rig.controller->setQuery(movieQuery(3));
    rig.api->searches.push_back({{onlineSubtitle("new", "en")}});
    runTask(rig.controller->setQuery(movieQuery(4)));
    late->complete();
    runTask(std::move(first));
    EXPECT_EQ(rig.state().results, (QList<OnlineSubtitle>{onlineSubtitle("new", "en")}));

    // Nothing to search by: no request.
    runTask(rig.controller->setQuery(SubtitleSearchQuery{std::nullopt, QStringLiteral(" ")}));
    EXPECT_EQ(rig.api->queries.size(), 6);
    EXPECT_TRUE(rig.state().results.isEmpty());
}

TEST(SubtitleControllerTest, DownloadsShowTheirCuesUnlessTheItemChanged)
{
    SubtitleRig rig;
    runTask(rig.controller->setQuery(movieQuery(1)));
    rig.showSubtitle(kTwoCues);
    EXPECT_TRUE(hasExternalSubtitle(rig.state()));
    EXPECT_EQ(rig.state().active->id, QStringLiteral("sub-1"));
    EXPECT_EQ(rig.state().cues.size(), 2);

    // A failed download counts and leaves the subtitle shown in place.
    rig.controller->adjustOffset(1500ms);
    EXPECT_FALSE(runTask(rig.controller->download(onlineSubtitle("missing", "en"))));
    EXPECT_EQ(rig.state().downloadFailures, 1);
    EXPECT_EQ(rig.state().active->id, QStringLiteral("sub-1"));
    EXPECT_EQ(rig.state().offset, 1500ms);
    EXPECT_FALSE(rig.state().downloadingId);

    // While a download runs its id is shown; one that ends after the next
    // item opened is not shown.
    rig.api->files.insert(QStringLiteral("sub-2"), kTwoCues);
    rig.api->downloadGate = std::make_shared<Completion>();
    auto downloading = rig.controller->download(onlineSubtitle("sub-2", "en"));
    EXPECT_EQ(rig.state().downloadingId, QStringLiteral("sub-2"));
    runTask(rig.controller->setQuery(movieQuery(2)));
    EXPECT_FALSE(rig.state().active);
    rig.api->downloadGate->complete();
    EXPECT_FALSE(runTask(std::move(downloading)));
    EXPECT_FALSE(rig.state().active);
    EXPECT_EQ(rig.state().downloadFailures, 0);

    // Clearing drops the subtitle and its offset.
    rig.api->downloadGate.reset();
    rig.showSubtitle(kTwoCues, "sub-2");
    rig.controller->adjustOffset(-2s);
    rig.controller->clearExternal();
    EXPECT_FALSE(hasExternalSubtitle(rig.state()));
    EXPECT_EQ(rig.state().offset, 0s);
}

TEST(SubtitleControllerTest, TheOffsetStaysWithinAMinute)
{
    SubtitleRig rig;
    struct Step {
        Micros by;
        Micros expected;
        const char* text;
    };
    const QList<Step> steps{
        {0s, 0s, "0.0"},
        {1500ms, 1500ms, "+1.5"},
        {-1800ms, -300ms, "-0.3"},
        {59800ms, 59500ms, "+59.5"},
        {1s, 60s, "+60.0"},
        {-60s, 0s, "0.0"},
        {-59s, -59s, "-59.0"},
        {-1s, -60s, "-60.0"},
        {-1s, -60s, "-60.0"},
    };
    for (const Step& step : steps) {
        rig.controller->adjustOffset(step.by);
        EXPECT_EQ(rig.state().offset, step.expected) << step.text;
        EXPECT_EQ(rig.controller->offsetText(), QString::fromUtf8(step.text));
    }
    rig.controller->resetOffset();
    EXPECT_EQ(rig.controller->offsetMs(), 0);
}

// The overlay over a real player controller whose engine the test drives,
// with time in the test's hands.
class SubtitleOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        overlay.setPlayer(&session.player());
        overlay.setSubtitles(rig.controller.get());
    }
    // The engine reports a position (and playing state); the scheduler's
    // clock stays where it is.
    void report(Micros position, bool playing = true)
    {
        Q_EMIT session.engine->playingChanged(playing);
        Q_EMIT session.engine->positionChanged(position);
        session.settle();
    }
    // Time passes without a report.
    void pass(Milliseconds by) { session.advance(by); }

    testing::FakeEngineSession session;
    SubtitleRig rig;
    SubtitleOverlayModel overlay;
};

TEST_F(SubtitleOverlayTest, AnOffsetShowsCuesLater)
{
    rig.showSubtitle(kTwoCues);
    rig.controller->adjustOffset(2s);
    report(11s);
    EXPECT_FALSE(overlay.showing());
    // From 12 s to 14 s, without any further report: the boundary timer.
    pass(999ms);
    EXPECT_FALSE(overlay.showing());
    pass(2ms);
    EXPECT_EQ(overlay.text(), QStringLiteral("First"));
    pass(1990ms);
    EXPECT_EQ(overlay.text(), QStringLiteral("First"));
    pass(20ms);
    EXPECT_FALSE(overlay.showing());
    // The next boundary is the second cue's start at 22 s.
    EXPECT_TRUE(overlay.hasPendingTimer());
}

TEST_F(SubtitleOverlayTest, OverlappingCuesShowTheLatestOpenOne)
{
    rig.showSubtitle(QStringLiteral("1\n00:00:10,000 --> 00:00:20,000\nLong\n\n2\n00:00:12,000 --> 00:00:14,000\nShort\n"));
    struct Case {
        Micros at;
        const char* text;
    };
    for (const Case& c : {Case{9s, ""}, Case{11s, "Long"}, Case{13s, "Short"}, Case{15s, "Long"}, Case{20s, ""}}) {
        report(c.at, false);
        EXPECT_EQ(overlay.text(), QString::fromUtf8(c.text)) << c.at.count();
    }
    // Paused: no timer, the cue changes only with the position.
    EXPECT_FALSE(overlay.hasPendingTimer());
    report(13s, false);
    pass(5s);
    EXPECT_EQ(overlay.text(), QStringLiteral("Short"));
}

TEST_F(SubtitleOverlayTest, SmallLagsOfTheEngineKeepTheEstimate)
{
    rig.showSubtitle(kTwoCues);
    report(5s);
    pass(1000ms);
    EXPECT_EQ(overlay.estimate(), 6s);
    // 100 ms behind the estimate: kept.
    report(5900ms);
    EXPECT_EQ(overlay.estimate(), 6s);
    // 300 ms behind: still kept.
    pass(300ms);
    report(6s);
    EXPECT_EQ(overlay.estimate(), 6300ms);
    // 390 ms behind: re-anchored.
    pass(100ms);
    report(6010ms);
    EXPECT_EQ(overlay.estimate(), 6010ms);
    // Ahead of the estimate: re-anchored.
    report(6050ms);
    EXPECT_EQ(overlay.estimate(), 6050ms);
    // Buffering stops the stopwatch.
    Q_EMIT session.engine->bufferingChanged(true);
    session.settle();
    pass(2s);
    EXPECT_EQ(overlay.estimate(), 6050ms);
}

TEST_F(SubtitleOverlayTest, ANewItemOrClearingHidesTheCue)
{
    rig.showSubtitle(kTwoCues);
    report(10500ms);
    EXPECT_EQ(overlay.text(), QStringLiteral("First"));
    rig.controller->clearExternal();
    EXPECT_FALSE(overlay.showing());
    EXPECT_FALSE(overlay.hasPendingTimer());
    rig.showSubtitle(kTwoCues);
    EXPECT_TRUE(overlay.showing());
    runTask(rig.controller->setQuery(movieQuery(9)));
    EXPECT_FALSE(overlay.showing());
}

TEST(SubtitleFontSizeTest, FollowsTheVideoArea)
{
    struct Case {
        double scale;
        bool compact;
        double width;
        double height;
        double expected;
    };
    for (const Case& c : {Case{1.0, false, 1280, 720, 29.33}, Case{1.0, false, 3840, 2160, 44.0}, Case{1.0, false, 1920, 1080, 44.0},
             Case{1.5, false, 1920, 1080, 66.0}, Case{1.0, true, 1280, 720, 44.0}, Case{1.25, false, 960, 540, 27.5}, Case{1.0, false, 0, 0, 0.0}}) {
        EXPECT_NEAR(subtitleFontSize(c.scale, c.compact, c.width, c.height), c.expected, 0.01) << c.width << "x" << c.height;
    }
}

TEST(SubtitleCueSearchTest, LooksBackFourCues)
{
    // Five cues open at 30 s; only the last four that started are looked at.
    SubtitleCues cues;
    for (int n = 0; n < 5; ++n) cues.append(SubtitleCue{Micros(std::chrono::seconds(n)), 100s - Micros(std::chrono::seconds(n * 20)), QString::number(n)});
    // Ends: 100, 80, 60, 40, 20 s.
    EXPECT_EQ(findCueIndex(cues, 30s, 0s), 3);
    EXPECT_EQ(findCueIndex(cues, 70s, 0s), 1);
    // Cue 0 is still open at 90 s but lies five back.
    EXPECT_EQ(findCueIndex(cues, 90s, 0s), -1);
    EXPECT_EQ(nextCueBoundary(cues, 30s, 0s), 40s);
    EXPECT_EQ(nextCueBoundary(cues, 30s, 5s), 45s);
    EXPECT_EQ(nextCueBoundary(cues, 500ms, 0s), 1s);
    EXPECT_EQ(nextCueBoundary(cues, 200s, 0s), std::nullopt);
}

} // namespace
} // namespace tavelin
