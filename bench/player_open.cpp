// Time from an open to the first decoded frame, for a live HLS channel and a
// film served on loopback and for a zap from one playing channel to another:
// the player's way (the controller with its options for the item, the stop
// before the load, the start confirmed by the first frame at the video
// output) against libmpv as it comes (a core with nothing set but the
// headless outputs, timed from its load to the same first frame).
// Real libmpv without picture or sound output; the media is made by ffmpeg.
#include "app/player/engine/media_player_factory.h"
#include "app/player/engine/mpv_core.h"
#include "app/player/engine/player_controller.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/support/run_task.h"
#include "tests/support/test_media.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <mpv/client.h>

#include <clocale>
#include <memory>

namespace {

using namespace tavelin;
using namespace std::chrono_literals;
using tavelin::testing::LiveHlsChannel;
using tavelin::testing::ScriptedHttpServer;
using tavelin::testing::ScriptedResponse;
using tavelin::testing::TestMedia;

const MpvCoreConfig kHeadless{QStringLiteral("null"), QStringLiteral("null")};

// Two live channels and a film, each on a loopback server of its own.
struct Streams {
    ScriptedHttpServer first;
    ScriptedHttpServer second;
    ScriptedHttpServer films;
    std::unique_ptr<LiveHlsChannel> a;
    std::unique_ptr<LiveHlsChannel> b;

    Streams()
    {
        first.listen();
        second.listen();
        films.listen();
        a = std::make_unique<LiveHlsChannel>(first, QStringLiteral("a"), 60);
        b = std::make_unique<LiveHlsChannel>(second, QStringLiteral("b"), 60);
        films.on("/film.mp4", ScriptedResponse::text(TestMedia::read(TestMedia::mp4(20)), 200, "video/mp4"));
    }
    QString film() const { return films.baseUrl() + QStringLiteral("/film.mp4"); }
};

Streams& streams()
{
    static Streams instance;
    return instance;
}

// libmpv with its defaults, driven from the Qt event loop that also serves
// the streams.
class BareMpv {
public:
    BareMpv()
    {
        std::setlocale(LC_NUMERIC, "C");
        handle_ = mpv_create();
        mpv_set_option_string(handle_, "vo", "null");
        mpv_set_option_string(handle_, "ao", "null");
        mpv_initialize(handle_);
        // Wakes the event loop, which then reads mpv's events.
        mpv_set_wakeup_callback(handle_, [](void*) { QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection); }, nullptr);
    }
    ~BareMpv() { mpv_terminate_destroy(handle_); }
    BareMpv(const BareMpv&) = delete;
    BareMpv& operator=(const BareMpv&) = delete;

    // Milliseconds from the load to the first decoded frame at the video
    // output of the media it starts; -1 when none comes within 20 s.
    double openToFirstFrame(const QString& url)
    {
        const QByteArray address = url.toUtf8();
        const char* load[] = {"loadfile", address.constData(), "replace", nullptr};
        QElapsedTimer timer;
        timer.start();
        mpv_command_async(handle_, 0, load);
        bool started = false;
        bool shown = false;
        const bool ok = tavelin::testing::waitUntil([&] {
            drain([&](const mpv_event& event) {
                if (event.event_id == MPV_EVENT_START_FILE) started = true;
                if (started && event.event_id == MPV_EVENT_VIDEO_RECONFIG) {
                    std::int64_t width = 0;
                    shown |= mpv_get_property(handle_, "video-out-params/w", MPV_FORMAT_INT64, &width) >= 0 && width > 0;
                }
            });
            return shown;
        }, 20s);
        return ok ? timer.nsecsElapsed() / 1e6 : -1;
    }

    // Stops the media and waits until mpv is idle.
    void stop()
    {
        const char* command[] = {"stop", nullptr};
        mpv_command_async(handle_, 0, command);
        bool idle = false;
        tavelin::testing::waitUntil([&] {
            drain([&](const mpv_event& event) { idle |= event.event_id == MPV_EVENT_IDLE || event.event_id == MPV_EVENT_END_FILE; });
            return idle;
        }, 20s);
    }

private:
    template <class Handler>
    void drain(Handler handler)
    {
        for (;;) {
            mpv_event* event = mpv_wait_event(handle_, 0);
            if (event->event_id == MPV_EVENT_NONE) return;
            handler(*event);
        }
    }

    mpv_handle* handle_;
};

PlayerOpenRequest openRequest(const QString& url, const QString& id, StreamType type)
{
    PlayerOpenRequest request;
    request.primaryUrl = url;
    request.preferredLanguage = QStringLiteral("en");
    request.streamId = id;
    request.streamType = type;
    return request;
}

// The player: a controller over the real engine, with real time.
struct Player {
    tavelin::testing::ControllerParts parts{createMediaPlayer(false, kHeadless), systemScheduler(), systemClock()};
    std::unique_ptr<PlayerController> controller = tavelin::testing::makeController(parts);

    ~Player() { controller->close(); }

    // Milliseconds from the open until the controller confirms the start.
    double openToFirstFrame(const QString& url, const QString& id, StreamType type)
    {
        QElapsedTimer timer;
        timer.start();
        tavelin::testing::runTask(controller->open(openRequest(url, id, type)));
        if (!tavelin::testing::waitUntil([&] { return !controller->isAwaitingStart(); }, 20s)) return -1;
        if (!controller->state().errorMessage.isEmpty()) return -1;
        return timer.nsecsElapsed() / 1e6;
    }
    // Stops the media and waits until mpv has let it go, as the baseline does.
    void stop()
    {
        tavelin::testing::runTask(parts.engine->stop());
        tavelin::testing::waitUntil([&] { return !controller->state().playing; }, 20s);
    }
};

void report(benchmark::State& state, double milliseconds)
{
    if (milliseconds < 0) {
        state.SkipWithError("no first frame within 20 s");
        return;
    }
    state.SetIterationTime(milliseconds / 1000.0);
}

void settle() { tavelin::testing::waitUntil([] { return false; }, 300ms); }

void BM_OpenLiveHls_Libmpv(benchmark::State& state)
{
    BareMpv mpv;
    for (auto _ : state) {
        report(state, mpv.openToFirstFrame(streams().a->playlistUrl()));
        mpv.stop();
    }
}

void BM_OpenLiveHls_Player(benchmark::State& state)
{
    Player player;
    for (auto _ : state) {
        report(state, player.openToFirstFrame(streams().a->playlistUrl(), QStringLiteral("1"), StreamType::live));
        player.stop();
    }
}

void BM_OpenFilm_Libmpv(benchmark::State& state)
{
    BareMpv mpv;
    for (auto _ : state) {
        report(state, mpv.openToFirstFrame(streams().film()));
        mpv.stop();
    }
}

void BM_OpenFilm_Player(benchmark::State& state)
{
    Player player;
    for (auto _ : state) {
        report(state, player.openToFirstFrame(streams().film(), QStringLiteral("7"), StreamType::movie));
        player.stop();
    }
}

void BM_ZapLiveHls_Libmpv(benchmark::State& state)
{
    BareMpv mpv;
    for (auto _ : state) {
        state.PauseTiming();
        mpv.openToFirstFrame(streams().a->playlistUrl());
        settle();
        state.ResumeTiming();
        report(state, mpv.openToFirstFrame(streams().b->playlistUrl()));
    }
}

void BM_ZapLiveHls_Player(benchmark::State& state)
{
    Player player;
    for (auto _ : state) {
        state.PauseTiming();
        player.openToFirstFrame(streams().a->playlistUrl(), QStringLiteral("1"), StreamType::live);
        settle();
        state.ResumeTiming();
        report(state, player.openToFirstFrame(streams().b->playlistUrl(), QStringLiteral("2"), StreamType::live));
    }
}

BENCHMARK(BM_OpenLiveHls_Libmpv)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLiveHls_Player)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFilm_Libmpv)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFilm_Player)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZapLiveHls_Libmpv)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZapLiveHls_Player)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    waitForMpvTeardowns(20s);
    return 0;
}
