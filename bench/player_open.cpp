// Time from an open to the first decoded frame of a live HLS channel served
// on loopback, and of a zap from one playing channel to another, through the
// player controller (its options for live items, the stop before the load)
// and, as the baseline, through the bare engine with mpv's own defaults.
// Real libmpv without picture or sound output; the media is made by ffmpeg.
#include "app/player/engine/engine_options.h"
#include "app/player/engine/media_player_factory.h"
#include "app/player/engine/mpv_core.h"
#include "app/player/engine/player_controller.h"
#include "app/player/settings/player_settings_use_cases.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/support/run_task.h"
#include "tests/support/test_media.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tavelin;
using namespace std::chrono_literals;
using tavelin::testing::LiveHlsChannel;
using tavelin::testing::ScriptedHttpServer;

const MpvCoreConfig kHeadless{QStringLiteral("null"), QStringLiteral("null")};

// Two live channels, each on a loopback server of its own.
struct Channels {
    ScriptedHttpServer first;
    ScriptedHttpServer second;
    std::unique_ptr<LiveHlsChannel> a;
    std::unique_ptr<LiveHlsChannel> b;

    Channels()
    {
        first.listen();
        second.listen();
        a = std::make_unique<LiveHlsChannel>(first, QStringLiteral("a"), 60);
        b = std::make_unique<LiveHlsChannel>(second, QStringLiteral("b"), 60);
    }
};

Channels& channels()
{
    static Channels instance;
    return instance;
}

PlayerOpenRequest liveRequest(const QString& url, const QString& id)
{
    PlayerOpenRequest request;
    request.primaryUrl = url;
    request.preferredLanguage = QStringLiteral("en");
    request.streamId = id;
    request.streamType = StreamType::live;
    return request;
}

// Milliseconds from the open until the controller confirms the first frame.
double openThroughController(PlayerController& controller, const QString& url, const QString& id)
{
    QElapsedTimer timer;
    timer.start();
    tavelin::testing::runTask(controller.open(liveRequest(url, id)));
    if (!tavelin::testing::waitUntil([&] { return !controller.isAwaitingStart(); }, 20s)) return -1;
    return timer.nsecsElapsed() / 1e6;
}

// The same through the bare engine: stop, load, first video width.
double openThroughEngine(MediaEngine& engine, const QString& url)
{
    bool picture = false;
    auto connection = QObject::connect(&engine, &MediaEngine::videoWidthChanged, [&](std::optional<int> w) { picture |= w && *w > 0; });
    QElapsedTimer timer;
    timer.start();
    tavelin::testing::runTask(engine.stop());
    tavelin::testing::runTask(engine.open(url, {}));
    const bool shown = tavelin::testing::waitUntil([&] { return picture; }, 20s);
    QObject::disconnect(connection);
    return shown ? timer.nsecsElapsed() / 1e6 : -1;
}

tavelin::testing::ControllerParts controllerParts()
{
    return tavelin::testing::ControllerParts{createMediaPlayer(false, kHeadless), systemScheduler(), systemClock()};
}

void report(benchmark::State& state, double milliseconds)
{
    if (milliseconds < 0) {
        state.SkipWithError("no first frame within 20 s");
        return;
    }
    state.SetIterationTime(milliseconds / 1000.0);
}

void BM_OpenLiveHls_Controller(benchmark::State& state)
{
    auto parts = controllerParts();
    auto controller = tavelin::testing::makeController(parts);
    for (auto _ : state) {
        report(state, openThroughController(*controller, channels().a->playlistUrl(), QStringLiteral("1")));
        tavelin::testing::runTask(parts.engine->stop());
    }
    controller->close();
}

void BM_OpenLiveHls_BareEngine(benchmark::State& state)
{
    auto engine = createMediaPlayer(false, kHeadless);
    for (auto _ : state) {
        report(state, openThroughEngine(*engine, channels().a->playlistUrl()));
        tavelin::testing::runTask(engine->stop());
    }
    engine->dispose();
}

void BM_ZapLiveHls_Controller(benchmark::State& state)
{
    auto parts = controllerParts();
    auto controller = tavelin::testing::makeController(parts);
    for (auto _ : state) {
        state.PauseTiming();
        openThroughController(*controller, channels().a->playlistUrl(), QStringLiteral("1"));
        tavelin::testing::waitUntil([] { return false; }, 300ms);
        state.ResumeTiming();
        report(state, openThroughController(*controller, channels().b->playlistUrl(), QStringLiteral("2")));
    }
    controller->close();
}

void BM_ZapLiveHls_BareEngine(benchmark::State& state)
{
    auto engine = createMediaPlayer(false, kHeadless);
    for (auto _ : state) {
        state.PauseTiming();
        openThroughEngine(*engine, channels().a->playlistUrl());
        tavelin::testing::waitUntil([] { return false; }, 300ms);
        state.ResumeTiming();
        report(state, openThroughEngine(*engine, channels().b->playlistUrl()));
    }
    engine->dispose();
}

BENCHMARK(BM_OpenLiveHls_BareEngine)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLiveHls_Controller)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZapLiveHls_BareEngine)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZapLiveHls_Controller)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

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
