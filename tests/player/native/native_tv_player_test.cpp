/*
 * Exercises NativeTvPlayer over in-memory channels, with FakeNativeSide playing the platform's end
 * and a manual scheduler supplying the time. Commands wait for the surface, go out stamped with a
 * generation and come back as a Result, while events travel the other way and are matched against
 * the current generation. Opening new media raises that generation, which cancels waiting commands
 * and makes older events stale. Channel traffic is queued, so the tests call deliver() before they
 * look at what arrived.
 */
#include "app/player/native/native_tv_player.h"
#include "tests/player/native/fake_native_side.h"
#include "tests/support/manual_scheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::deliver;
using testing::FakeNativeSide;
using testing::ManualScheduler;

// Keeps a command's outcome once it has one.
struct Outcome {
    // Stays empty while the command is pending, which tells "not finished" apart from "failed".
    std::optional<Result<bool>> result;
    QCoro::Task<> running;
};

// The outcome lives on the heap because the coroutine writes through a raw pointer to it: handing
// over the unique_ptr leaves that address unchanged. The caller must keep the outcome until the
// command has ended.
std::unique_ptr<Outcome> start(QCoro::Task<Result<bool>> call)
{
    auto outcome = std::make_unique<Outcome>();
    // Both inputs are parameters and not captures: a coroutine keeps its parameters in its own
    // frame, while captures would vanish with the lambda when start() returns.
    auto keep = [](QCoro::Task<Result<bool>> task, Outcome* into) -> QCoro::Task<> { into->result = co_await std::move(task); };
    outcome->running = keep(std::move(call), outcome.get());
    return outcome;
}

// The player is built before the native side, which needs its channel name, and both use the same
// messengers. The surface is not ready at first, so each test decides when commands may go out.
class NativeTvPlayerTest : public ::testing::Test {
protected:
    NativeMessengers messengers;
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    NativeTvPlayer player{messengers, scheduler, QStringLiteral("1700000000000000")};
    FakeNativeSide native{messengers, player.channelName()};
    QSignalSpy errors{&player, &MediaEngine::errorOccurred};

    QStringList errorCodes() const
    {
        QStringList codes;
        for (const auto& error : errors) codes.append(error.at(0).toString());
        return codes;
    }

    // Stamps the state with the player's current generation, replacing any given one, so that the
    // event is not dropped as stale. It returns after delivery, so the caller can check the player
    // straight away.
    void sendState(QVariantMap state)
    {
        state.insert(QStringLiteral("generation"), player.generation());
        native.sendToApp(QStringLiteral("state"), state);
        deliver();
    }
};

TEST_F(NativeTvPlayerTest, TheChannelIsNamedAfterThePlayersId)
{
    EXPECT_EQ(player.channelName(), QStringLiteral("com.tavelin.iptv/tv_player/1700000000000000"));
    NativeTvPlayer unnamed(messengers, scheduler);
    bool digits = false;
    // Without a given id the player makes its own, which must parse as a whole number.
    unnamed.id().toLongLong(&digits);
    EXPECT_TRUE(digits) << unnamed.id().toStdString();
}

// Each case stops one millisecond short of the chosen moment, checks that nothing was sent, then
// takes the last step and announces the surface. With 11999 ms the wait is still open and the seek
// goes out. With 12001 ms the clock has already passed 12000 ms, so the surface comes too late and
// the command has failed.
TEST_F(NativeTvPlayerTest, ACommandWaitsForTheSurfaceUpToTwelveSeconds)
{
    struct Case {
        const char* name;
        Milliseconds surfaceAfter;
        std::optional<QString> failure;
    };
    const Case cases[] = {
        {"surface soon", 3s, std::nullopt},
        {"surface just in time", 11999ms, std::nullopt},
        {"no surface in time", 12001ms, NativeTvPlayer::kSurfaceTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeMessengers channels;
        // Every case gets its own channels, clock and player, so neither elapsed time nor a
        // surface that is already ready carries over to the next one.
        auto clock = std::make_shared<ManualScheduler>();
        NativeTvPlayer waiting(channels, clock, QStringLiteral("7"));
        FakeNativeSide side(channels, waiting.channelName());
        QSignalSpy published(&waiting, &MediaEngine::errorOccurred);

        // Read before the command starts, to prove that the seek carries the generation it was
        // issued under.
        const int issuedAt = waiting.generation();
        auto seek = start(waiting.invoke(QStringLiteral("seek"), {{QStringLiteral("positionMs"), 5000}}));
        clock->advance(c.surfaceAfter - 1ms);
        deliver();
        EXPECT_TRUE(side.calls.isEmpty()) << "nothing goes out before the platform view exists";
        clock->advance(1ms);
        waiting.markSurfaceReady();
        deliver();

        ASSERT_TRUE(seek->result.has_value());
        if (c.failure) {
            EXPECT_EQ(seek->result->errorMessage(), *c.failure);
            // The surface did become ready in the end, yet a command that timed out must not be
            // sent afterwards.
            EXPECT_TRUE(side.calls.isEmpty());
            // A timeout is reported twice over: in the caller's result and once as a playback
            // error.
            ASSERT_EQ(published.size(), 1);
            EXPECT_EQ(published.at(0).at(0).toString(), *c.failure);
        } else {
            EXPECT_TRUE(seek->result->isSuccess());
            ASSERT_EQ(side.calls.size(), 1);
            const QVariantMap sent = side.calls.at(0).arguments.toMap();
            EXPECT_EQ(side.calls.at(0).method, QStringLiteral("seek"));
            EXPECT_EQ(sent.value(QStringLiteral("positionMs")).toInt(), 5000);
            EXPECT_EQ(sent.value(QStringLiteral("generation")).toInt(), issuedAt);
            EXPECT_TRUE(published.isEmpty());
        }
    }
}

// Both commands are issued before the surface is ready, so the seek is still waiting when the open
// raises the generation. Once the surface arrives, the seek ends as cancelled and the open alone
// is sent.
TEST_F(NativeTvPlayerTest, AnOpenCancelsTheSeekStillWaitingAndGoesOutWithItsNewGeneration)
{
    auto seek = start(player.invoke(QStringLiteral("seek"), {{QStringLiteral("positionMs"), 1000}}));
    OrderedTextMap headers;
    headers.insertOrAssign(QStringLiteral("User-Agent"), QStringLiteral("Tavelin"));
    auto open = start(player.openMedia(QStringLiteral("http://panel.example/live/1.ts"), headers, 90s, QStringLiteral("de")));
    player.markSurfaceReady();
    deliver();

    ASSERT_TRUE(seek->result.has_value());
    EXPECT_EQ(seek->result->errorMessage(), NativeTvPlayer::kCancelled);
    ASSERT_TRUE(open->result.has_value());
    EXPECT_TRUE(open->result->isSuccess());
    ASSERT_EQ(native.methods(), QStringList{QStringLiteral("open")}) << "the cancelled seek is never sent";
    const QVariantMap sent = native.calls.at(0).arguments.toMap();
    // The player starts at generation 0 and this is its first open, so the message carries 1, the
    // raised value and not the one before it.
    EXPECT_EQ(sent.value(QStringLiteral("generation")).toInt(), 1);
    EXPECT_EQ(sent.value(QStringLiteral("url")).toString(), QStringLiteral("http://panel.example/live/1.ts"));
    EXPECT_EQ(sent.value(QStringLiteral("headers")).toMap().value(QStringLiteral("User-Agent")).toString(), QStringLiteral("Tavelin"));
    // The start position is given as 90 seconds and travels in milliseconds: 90 * 1000 = 90000.
    EXPECT_EQ(sent.value(QStringLiteral("positionMs")).toLongLong(), 90000);
    EXPECT_EQ(sent.value(QStringLiteral("play")), QVariant(true));
    EXPECT_EQ(sent.value(QStringLiteral("preferredLanguage")).toString(), QStringLiteral("de"));
    EXPECT_TRUE(errors.isEmpty()) << "a cancelled command is no playback error";
}

// An error code from the platform is passed on unchanged, while a "not implemented" reply is
// turned into kSurfaceUnavailable. In both cases the caller's result and the error signal carry
// the same text.
TEST_F(NativeTvPlayerTest, TheNativeSidesRefusalsReachTheCallerAndTheErrorStream)
{
    player.markSurfaceReady();
    struct Case {
        const char* name;
        std::function<MethodResult(const MethodCall&)> answer;
        QString failure;
    };
    const Case cases[] = {
        {"platform error", [](const MethodCall&) { return MethodResult::error(QStringLiteral("decoder_init_failed")); },
            QStringLiteral("decoder_init_failed")},
        {"no handler", [](const MethodCall&) { return MethodResult::notImplemented(); }, NativeTvPlayer::kSurfaceUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player and its spy are shared by the cases, so the errors of the previous one are
        // cleared first.
        errors.clear();
        native.answer = c.answer;
        auto play = start(player.invoke(QStringLiteral("play")));
        deliver();
        ASSERT_TRUE(play->result.has_value());
        EXPECT_EQ(play->result->errorMessage(), c.failure);
        EXPECT_EQ(errorCodes(), QStringList{c.failure});
    }
}

// No handler is registered on these messengers, which must end like a "not implemented" reply. The
// clock is not moved, so the failure cannot come from the surface timeout.
TEST_F(NativeTvPlayerTest, WithoutAnyNativeSideACommandFailsAsUnavailable)
{
    NativeMessengers lonely;
    NativeTvPlayer alone(lonely, scheduler);
    alone.markSurfaceReady();
    auto play = start(alone.invoke(QStringLiteral("play")));
    deliver();
    ASSERT_TRUE(play->result.has_value());
    EXPECT_EQ(play->result->errorMessage(), NativeTvPlayer::kSurfaceUnavailable);
}

TEST_F(NativeTvPlayerTest, TheEngineCommandsSendTheirArguments)
{
    player.markSurfaceReady();
    // The three tasks are started without waiting in between; the native side must still receive
    // them in the order of the calls.
    auto volume = player.setVolume(140);
    auto track = player.selectTrack(TrackKind::subtitle, QStringLiteral("3"));
    auto pause = player.setPaused(true);
    deliver();
    ASSERT_EQ(native.methods(), (QStringList{QStringLiteral("volume"), QStringLiteral("track"), QStringLiteral("pause")}));
    // The volume was asked for as 140 and is sent as 100, the upper limit.
    EXPECT_EQ(native.calls.at(0).arguments.toMap().value(QStringLiteral("volume")).toDouble(), 100.0);
    EXPECT_EQ(native.calls.at(1).arguments.toMap().value(QStringLiteral("type")).toString(), QStringLiteral("subtitle"));
    EXPECT_EQ(native.calls.at(1).arguments.toMap().value(QStringLiteral("id")).toString(), QStringLiteral("3"));
}

TEST_F(NativeTvPlayerTest, EventsOfAnEarlierGenerationAreDropped)
{
    player.markSurfaceReady();
    auto first = start(player.openMedia(QStringLiteral("http://a.example/1"), {}, 0s, std::nullopt));
    deliver();
    // Taken after the first open and before the second, so it is one generation behind when the
    // events below are sent.
    const int old = player.generation();
    auto second = start(player.openMedia(QStringLiteral("http://a.example/2"), {}, 0s, std::nullopt));
    deliver();
    int positions = 0;
    QObject::connect(&player, &MediaEngine::positionChanged, [&positions] { ++positions; });

    native.sendToApp(QStringLiteral("error"), QVariantMap{{QStringLiteral("generation"), old}, {QStringLiteral("code"), QStringLiteral("late")}});
    native.sendToApp(QStringLiteral("state"), QVariantMap{{QStringLiteral("generation"), old}, {QStringLiteral("positionMs"), 4000}});
    deliver();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(positions, 0);

    // An error with the current generation does get through, which shows that the one above was
    // dropped for its generation and not for its kind.
    native.sendToApp(QStringLiteral("error"), QVariantMap{{QStringLiteral("generation"), player.generation()}, {QStringLiteral("code"), QStringLiteral("http_404")}});
    native.sendToApp(QStringLiteral("handOff"), QVariantMap{{QStringLiteral("generation"), player.generation()}});
    deliver();
    EXPECT_EQ(errorCodes(), QStringList{QStringLiteral("http_404")});
    EXPECT_TRUE(player.handOff());
}

TEST_F(NativeTvPlayerTest, AStateEventUpdatesTheEngineAndKeepsTheTracksOfAnEqualVersion)
{
    // The list covers the odd shapes an event may have: a title that is explicitly null, a title
    // that is absent, and a track of a type the player does not handle.
    const QVariantList tracks{
        QVariantMap{{QStringLiteral("id"), QStringLiteral("a1")}, {QStringLiteral("type"), QStringLiteral("audio")},
            {QStringLiteral("language"), QStringLiteral("en")}, {QStringLiteral("title"), QVariant::fromValue(nullptr)},
            {QStringLiteral("selected"), true}},
        QVariantMap{{QStringLiteral("id"), QStringLiteral("a2")}, {QStringLiteral("type"), QStringLiteral("audio")},
            {QStringLiteral("language"), QStringLiteral("fr")}, {QStringLiteral("selected"), false}},
        QVariantMap{{QStringLiteral("id"), QStringLiteral("d1")}, {QStringLiteral("type"), QStringLiteral("data")}},
    };
    int trackChanges = 0;
    QObject::connect(&player, &MediaEngine::tracksChanged, [&trackChanges] { ++trackChanges; });
    sendState({{QStringLiteral("positionMs"), 61500}, {QStringLiteral("durationMs"), 600000}, {QStringLiteral("playing"), true},
        {QStringLiteral("volume"), 55.0}, {QStringLiteral("width"), 1920}, {QStringLiteral("height"), 1080},
        {QStringLiteral("tracksVersion"), 4}, {QStringLiteral("tracks"), tracks}});

    // Events give milliseconds and the state holds microseconds: 61500 becomes 61'500'000.
    EXPECT_EQ(player.state().position, Micros(61'500'000));
    EXPECT_EQ(player.state().duration, Micros(600'000'000));
    EXPECT_TRUE(player.state().playing);
    EXPECT_EQ(player.state().volume, 55);
    EXPECT_EQ(player.videoHeight(), 1080);
    ASSERT_EQ(trackChanges, 1);
    ASSERT_EQ(player.state().tracks.audio.size(), 4) << "auto, no and the two audio tracks; the data track is skipped";
    // Indexes 0 and 1 belong to the auto and no entries, so the first real audio track is at 2.
    EXPECT_EQ(player.state().tracks.audio.at(2).language, QStringLiteral("en"));
    EXPECT_EQ(player.state().tracks.audio.at(2).title, std::nullopt);
    EXPECT_EQ(player.state().selectedTracks.audio.id, QStringLiteral("a1"));
    EXPECT_EQ(player.state().selectedTracks.subtitle.id, MediaTrack::kNoId) << "a kind without a selected track keeps its selection";

    // The version is 4 again, so the empty track list is ignored, though the position in the same
    // event still moves on to 62.5 seconds.
    sendState({{QStringLiteral("positionMs"), 62500}, {QStringLiteral("durationMs"), 600000}, {QStringLiteral("tracksVersion"), 4},
        {QStringLiteral("tracks"), QVariantList{}}});
    EXPECT_EQ(trackChanges, 1);
    EXPECT_EQ(player.state().tracks.audio.size(), 4);
    EXPECT_EQ(player.state().position, Micros(62'500'000));

    // Version 5 makes the empty list count: the real tracks go, and only the auto and no entries
    // remain.
    sendState({{QStringLiteral("durationMs"), 600000}, {QStringLiteral("tracksVersion"), 5}, {QStringLiteral("tracks"), QVariantList{}}});
    EXPECT_EQ(trackChanges, 2);
    EXPECT_EQ(player.state().tracks.audio.size(), 2);
}

// A missing or null field, or a duration of zero, leaves the last known value alone; a real value
// with a duration replaces it.
TEST_F(NativeTvPlayerTest, SeekableIsTakenOnlyWithADuration)
{
    struct Step {
        const char* name;
        QVariantMap state;
        std::optional<bool> seekable;
    };
    // The steps build on each other because the player keeps its value between them. "duration
    // zero" sends false and still expects true, the value left by the step before, so changing the
    // order changes the expected results.
    const Step steps[] = {
        {"no seekable field", {{QStringLiteral("durationMs"), 5000}}, std::nullopt},
        {"seekable with a duration", {{QStringLiteral("durationMs"), 5000}, {QStringLiteral("seekable"), true}}, true},
        {"duration zero", {{QStringLiteral("durationMs"), 0}, {QStringLiteral("seekable"), false}}, true},
        {"seekable null", {{QStringLiteral("durationMs"), 5000}, {QStringLiteral("seekable"), QVariant::fromValue(nullptr)}}, true},
        {"not seekable", {{QStringLiteral("durationMs"), 5000}, {QStringLiteral("seekable"), false}}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        sendState(step.state);
        EXPECT_EQ(player.seekable(), step.seekable);
    }
    // The surface was never announced in this test, so the open stays pending; the value is
    // cleared as soon as the open is issued, without waiting for it to be sent.
    auto open = start(player.openMedia(QStringLiteral("http://a.example/next"), {}, 0s, std::nullopt));
    EXPECT_EQ(player.seekable(), std::nullopt) << "a new open clears it";
    // The open still waits for the surface: it ends here, while its outcome
    // is there to take it.
    player.dispose();
    EXPECT_TRUE(open->result.has_value());
}

// The surface never becomes ready here, so the play command is still waiting when dispose cancels
// it. The dispose message goes out all the same, which means it does not wait for a surface, and
// the second call adds no further message.
TEST_F(NativeTvPlayerTest, DisposeCancelsWhatWaitsSaysDisposeOnceAndIgnoresLaterEvents)
{
    auto pending = start(player.invoke(QStringLiteral("play")));
    player.dispose();
    player.dispose();
    deliver();
    ASSERT_TRUE(pending->result.has_value());
    EXPECT_EQ(pending->result->errorMessage(), NativeTvPlayer::kCancelled);
    ASSERT_EQ(native.methods(), QStringList{QStringLiteral("dispose")});
    // Dispose ends the whole player and not one opened item, so it carries no generation.
    EXPECT_FALSE(native.calls.at(0).arguments.toMap().contains(QStringLiteral("generation")));

    // The event bears the current generation, so it is the disposed state that keeps it from being
    // reported.
    native.sendToApp(QStringLiteral("error"), QVariantMap{{QStringLiteral("generation"), player.generation()}, {QStringLiteral("code"), QStringLiteral("x")}});
    deliver();
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
} // namespace tavelin
