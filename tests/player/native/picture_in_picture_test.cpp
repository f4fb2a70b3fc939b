/*
 * Drives the picture-in-picture channel, the closing of the native HDR test and the
 * picture-in-picture controller against a fake native side that records each call it gets and
 * gives scripted answers. Events go in through sendToApp() and must come out as signals, while
 * calls from the app are checked by method name, order and arguments. The controller takes its
 * platform state from a shared service, so tests set the scene with report() and then feed frames,
 * progress or commands. Traffic nobody waits for needs deliver(), or a task run to its end with
 * runTask(), before the checks.
 */
#include "app/player/native/native_hdr_test.h"
#include "app/player/native/picture_in_picture_controller.h"
#include "tests/player/native/fake_native_side.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <optional>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::deliver;
using testing::FakeNativeSide;
using testing::runTask;

// The baseline input that makes picture-in-picture available on a supporting platform. Tests copy
// it and change one field, so a different outcome can be put down to that field.
PictureInPictureFrameInput playingVideo()
{
    return {.playing = true, .seekable = true, .width = 1280, .height = 720, .frame = {0, 0.1, 1, 0.9}, .blocked = false};
}

TEST(PictureInPictureChannelTest, NativeEventsBecomeModesAndTheFourActions)
{
    NativeMessengers messengers;
    PictureInPictureChannel channel(messengers);
    // The name has to match the one the channel uses, since both ends meet on the shared
    // messengers by name.
    FakeNativeSide native(messengers, QStringLiteral("com.tavelin.iptv/picture_in_picture"));
    QList<bool> modes;
    QList<bool> transitions;
    QList<PictureInPictureAction> actions;
    QObject::connect(&channel, &PictureInPictureChannel::modeChanged, [&](bool on) { modes.append(on); });
    QObject::connect(&channel, &PictureInPictureChannel::transitioningChanged, [&](bool on) { transitions.append(on); });
    QObject::connect(&channel, &PictureInPictureChannel::actionRequested, [&](PictureInPictureAction a) { actions.append(a); });

    native.sendToApp(QStringLiteral("modeChanged"), true);
    // QVariant::toBool() would turn the text "true" into true. The false expected for this event
    // shows that the type of the value counts too.
    native.sendToApp(QStringLiteral("modeChanged"), QStringLiteral("true"));
    native.sendToApp(QStringLiteral("transitioning"), true);
    // An event without a value still raises the signal, with false, and is not dropped.
    native.sendToApp(QStringLiteral("transitioning"), QVariant());
    // Six names go in and four actions come out: "skip" and the empty name match no action and
    // raise no signal, and the rest keep their order.
    for (const char* name : {"togglePlayback", "rewind", "forward", "pause", "skip", ""}) native.sendToApp(QStringLiteral("action"), QString::fromLatin1(name));
    deliver();

    EXPECT_EQ(modes, (QList<bool>{true, false})) << "anything but true is false";
    EXPECT_EQ(transitions, (QList<bool>{true, false}));
    EXPECT_EQ(actions, (QList<PictureInPictureAction>{PictureInPictureAction::togglePlayback, PictureInPictureAction::rewind,
                           PictureInPictureAction::forward, PictureInPictureAction::pause}));
}

TEST(PictureInPictureChannelTest, EnterAnswersTrueOnlyWhenThePlatformSaysSo)
{
    struct Case {
        const char* name;
        bool nativeSide;
        std::function<MethodResult(const MethodCall&)> answer;
        bool entered;
    };
    // Only a success that carries true counts as entered. A refusal, a success without a value, an
    // error and a missing receiver all end as a plain false, so a caller of enter() has no error
    // to handle.
    const Case cases[] = {
        {"no native side", false, nullptr, false},
        {"entered", true, [](const MethodCall&) { return MethodResult::success(true); }, true},
        {"refused", true, [](const MethodCall&) { return MethodResult::success(false); }, false},
        {"no answer value", true, [](const MethodCall&) { return MethodResult::success(); }, false},
        {"platform error", true, [](const MethodCall&) { return MethodResult::error(QStringLiteral("busy")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeMessengers messengers;
        PictureInPictureChannel channel(messengers);
        // Left empty for the case in which nobody listens on the native side. It is declared after
        // the messengers it is built on, so it is also destroyed before them.
        std::optional<FakeNativeSide> native;
        if (c.nativeSide) {
            native.emplace(messengers, QStringLiteral("com.tavelin.iptv/picture_in_picture"));
            native->answer = c.answer;
        }
        EXPECT_EQ(runTask(channel.enter(), 5s), c.entered);
    }
}

TEST(PictureInPictureChannelTest, ConfigureSendsTheFrameAsOriginAndSize)
{
    NativeMessengers messengers;
    PictureInPictureChannel channel(messengers);
    FakeNativeSide native(messengers, QStringLiteral("com.tavelin.iptv/picture_in_picture"));
    // These fields are set by position, so a new order of the four flags would still compile and
    // change their meaning; the false one is seekable. The frame is given as edges and sent as
    // origin and size: width 0.75 - 0.25 = 0.5, height 0.6 - 0.1 = 0.5.
    channel.configure({true, true, true, false, 1280, 720, {0.25, 0.1, 0.75, 0.6}, {QStringLiteral("Play"), QStringLiteral("Pause"), {}, {}}});
    deliver();
    ASSERT_EQ(native.methods(), QStringList{QStringLiteral("configure")});
    const QVariantMap sent = native.calls.at(0).arguments.toMap();
    // The count catches an argument that is added or lost, as only six of the fourteen are
    // compared by value below.
    EXPECT_EQ(sent.size(), 14);
    EXPECT_DOUBLE_EQ(sent.value(QStringLiteral("frameLeft")).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(sent.value(QStringLiteral("frameTop")).toDouble(), 0.1);
    // Width and height come from a subtraction, so the comparison has to allow for rounding in the
    // last places.
    EXPECT_DOUBLE_EQ(sent.value(QStringLiteral("frameWidth")).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(sent.value(QStringLiteral("frameHeight")).toDouble(), 0.5);
    EXPECT_EQ(sent.value(QStringLiteral("seekable")), QVariant(false));
    EXPECT_EQ(sent.value(QStringLiteral("playLabel")).toString(), QStringLiteral("Play"));
}

TEST(NativeHdrTestTest, CloseAnswersByWhatTheNativeSideDoes)
{
    struct Case {
        const char* name;
        bool nativeSide;
        std::function<MethodResult(const MethodCall&)> answer;
        // Empty means that closing must succeed; otherwise this is the exact error message
        // expected.
        std::optional<QString> failure;
    };
    // A success without a value is enough here and becomes true, while enter() reads the same
    // answer as false. A platform error keeps its code as the message.
    const Case cases[] = {
        {"no native side", false, nullptr, kNativeTestUnavailable},
        {"closed", true, [](const MethodCall&) { return MethodResult::success(); }, std::nullopt},
        {"platform error", true, [](const MethodCall&) { return MethodResult::error(QStringLiteral("not_open")); }, QStringLiteral("not_open")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeMessengers messengers;
        std::optional<FakeNativeSide> native;
        if (c.nativeSide) {
            native.emplace(messengers, QStringLiteral("com.tavelin.iptv/native_hdr_test"));
            native->answer = c.answer;
        }
        QObject context;
        const Result<bool> closed = runTask(closeNativeHdrTest(messengers.toNative, &context), 5s);
        if (c.failure) {
            EXPECT_EQ(closed.errorMessage(), *c.failure);
        } else {
            EXPECT_EQ(closed.value(), true);
        }
        // The call goes out exactly once, also when the platform answers with an error: there is
        // no second try.
        if (native) {
            EXPECT_EQ(native->methods(), QStringList{QStringLiteral("close")});
        }
    }
}

// The messengers come first because the service and the fake side are both built on them. Tests
// make their own controller, so they can report a platform state before it exists.
class PictureInPictureControllerTest : public ::testing::Test {
protected:
    NativeMessengers messengers;
    std::shared_ptr<PictureInPictureService> service = std::make_shared<PictureInPictureService>(messengers);
    FakeNativeSide native{messengers, QStringLiteral("com.tavelin.iptv/picture_in_picture")};
};

TEST_F(PictureInPictureControllerTest, WithoutPlatformSupportTheStateStaysFalseAndNothingIsSent)
{
    EXPECT_FALSE(service->hasChannel());
    PictureInPictureController controller(service);
    EXPECT_TRUE(service->hasChannel()) << "the first controller creates the channel";

    // Nothing was reported, so the platform counts as unsupported, and each of these calls has to
    // stop inside the controller.
    controller.updateFrame(playingVideo());
    controller.updateProgress(12s, 60s);
    controller.frameDrawn();
    runTask(controller.toggle(), 5s);
    controller.close();
    deliver();

    EXPECT_EQ(controller.state(), PictureInPictureState{});
    EXPECT_TRUE(native.calls.isEmpty()) << native.methods().join(u',').toStdString();
}

TEST_F(PictureInPictureControllerTest, AFrameConfiguresThePlatformOncePerChange)
{
    // The service keeps what was reported, so a controller made afterwards starts from this state.
    service->report({.supported = true});
    PictureInPictureController controller(service);
    QList<bool> available;
    QObject::connect(&controller, &PictureInPictureController::availableChanged, [&](bool on) { available.append(on); });

    controller.updateFrame(playingVideo());
    // Equal to the frame before, so it sends nothing: four updates lead to three configure calls.
    controller.updateFrame(playingVideo());
    PictureInPictureFrameInput paused = playingVideo();
    // Pausing only turns automatic entry off. Picture-in-picture stays available, which is why
    // availableChanged fires for the first and the last frame but not for this one.
    paused.playing = false;
    controller.updateFrame(paused);
    PictureInPictureFrameInput failed = paused;
    failed.blocked = true;
    controller.updateFrame(failed);
    deliver();

    ASSERT_EQ(native.methods(), QStringList(3, QStringLiteral("configure")));
    const auto sent = [&](int i, const char* key) { return native.calls.at(i).arguments.toMap().value(QString::fromLatin1(key)); };
    EXPECT_EQ(sent(0, "enabled"), QVariant(true));
    EXPECT_EQ(sent(0, "autoEnter"), QVariant(true));
    EXPECT_EQ(sent(1, "autoEnter"), QVariant(false)) << "no automatic entry while paused";
    EXPECT_EQ(sent(2, "enabled"), QVariant(false)) << "not while an error shows";
    EXPECT_EQ(available, (QList<bool>{true, false}));
}

TEST_F(PictureInPictureControllerTest, WhileShowingAFrameWithoutPictureIsIgnored)
{
    service->report({.supported = true, .active = true});
    PictureInPictureController controller(service);
    controller.updateFrame(playingVideo());
    PictureInPictureFrameInput empty = playingVideo();
    // This input differs from the last one, so the check for repeats would let it through. It is
    // held back because the picture is showing, and availability stays as it was.
    empty.width = 0;
    controller.updateFrame(empty);
    deliver();
    EXPECT_EQ(native.methods(), QStringList{QStringLiteral("configure")});
    EXPECT_TRUE(controller.state().available);
}

TEST_F(PictureInPictureControllerTest, ProgressGoesOutOnlyInThePlatformsWindowAndByWholeSeconds)
{
    service->report({.supported = true});
    PictureInPictureController controller(service);
    controller.updateProgress(1s, 60s);
    deliver();
    EXPECT_TRUE(native.calls.isEmpty()) << "not while the app's own window shows the video";

    service->report({.supported = true, .active = true, .nativeWindow = true});
    // Positions are compared by whole seconds: 1000 ms and 1900 ms are both second 1, so only the
    // first is sent, and 2000 ms opens second 2. The update dropped earlier, also at second 1,
    // must not count as sent, or this one would be lost.
    controller.updateProgress(1000ms, 60s);
    controller.updateProgress(1900ms, 60s);
    controller.updateProgress(2000ms, 60s);
    deliver();
    ASSERT_EQ(native.methods(), QStringList(2, QStringLiteral("progress")));
    EXPECT_EQ(native.calls.at(1).arguments.toMap().value(QStringLiteral("positionMs")).toInt(), 2000);
}

TEST_F(PictureInPictureControllerTest, DrawnIsSentOnceToggleAndCloseFollowTheState)
{
    service->report({.supported = true, .active = true});
    PictureInPictureController controller(service);
    controller.frameDrawn();
    controller.frameDrawn();
    // No report follows the exit, so the state still says active. The first close() therefore
    // sends exit again and then a configure that resets the platform; the second close() sends
    // nothing.
    runTask(controller.toggle(), 5s);
    controller.close();
    controller.close();
    deliver();
    EXPECT_EQ(native.methods(), (QStringList{QStringLiteral("drawn"), QStringLiteral("exit"), QStringLiteral("exit"), QStringLiteral("configure")}));
    const QVariantMap reset = native.calls.last().arguments.toMap();
    EXPECT_EQ(reset.value(QStringLiteral("enabled")), QVariant(false));
    EXPECT_DOUBLE_EQ(reset.value(QStringLiteral("frameWidth")).toDouble(), 1.0);
    EXPECT_EQ(reset.value(QStringLiteral("playLabel")).toString(), QString());
}

TEST_F(PictureInPictureControllerTest, ToggleEntersOnlyWhenAvailable)
{
    service->report({.supported = true});
    PictureInPictureController controller(service);
    native.answer = [](const MethodCall& call) { return call.method == QStringLiteral("enter") ? MethodResult::success(true) : MethodResult::success(); };
    // Support alone is not enough: without a frame nothing is available yet, and the toggle sends
    // no call.
    runTask(controller.toggle(), 5s);
    deliver();
    EXPECT_TRUE(native.calls.isEmpty());

    controller.updateFrame(playingVideo());
    // The answer to enter is awaited, and configure was sent before it, so both are recorded by
    // now without deliver().
    runTask(controller.toggle(), 5s);
    EXPECT_EQ(native.methods(), (QStringList{QStringLiteral("configure"), QStringLiteral("enter")}));
}

} // namespace
} // namespace tavelin
