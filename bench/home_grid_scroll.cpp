// Scrolls the films grid of a 100 000-title catalogue for 5 s in a real
// window (run under Xvfb: xvfb-run -a bench/bench_home_grid_scroll) and
// reports frames per second and the longest frame: first with the posters
// still to be downloaded (the baseline), then once they are in the disk
// cache. A frame over 33 ms is a visible hitch.

#include "tests/browse/home/home_scene.h"
#include "tests/support/quick_items.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace tavelin {
namespace {

struct ScrollFigures {
    double framesPerSecond = 0;
    double longestFrameMs = 0;
    int framesOver33Ms = 0;
};

// The home page on a 100 000-title catalogue in a 1280 x 820 window.
class GridScroll {
public:
    GridScroll()
    {
        scene.navigation->registerRoutes({scene.home});
        scene.answerWith(testing::generatedCatalogue(100000, scene.pictures.baseUrl()));
        scene.engine.load(QUrl::fromLocalFile(QStringLiteral(TAVELIN_SOURCE_DIR "/tests/browse/home/qml/HomeTestWindow.qml")));
        window = qobject_cast<QQuickWindow*>(scene.engine.rootObjects().value(0));
        scene.navigation->pushRoute(QStringLiteral("home"));
        QElapsedTimer waited;
        waited.start();
        while (!grid() && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    QQuickItem* grid() const
    {
        QQuickItem* found = testing::findItem(testing::currentPageOf(window), QStringLiteral("contentGrid"));
        return found && found->isVisible() ? found : nullptr;
    }

    // Scrolls down at about 2 400 px/s for the given time, from the top.
    ScrollFigures scroll(int milliseconds)
    {
        QQuickItem* view = grid();
        view->setProperty("contentY", 0);
        QElapsedTimer clock;
        std::vector<qint64> frameEnds;
        const QMetaObject::Connection frames =
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { frameEnds.push_back(clock.nsecsElapsed()); }, Qt::DirectConnection);
        QTimer step;
        QObject::connect(&step, &QTimer::timeout, view, [view] { view->setProperty("contentY", view->property("contentY").toDouble() + 40); });
        clock.start();
        step.start(16);
        while (clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        step.stop();
        QObject::disconnect(frames);
        ScrollFigures figures;
        if (frameEnds.size() < 2) return figures;
        for (std::size_t i = 1; i < frameEnds.size(); ++i) {
            const double ms = static_cast<double>(frameEnds[i] - frameEnds[i - 1]) / 1e6;
            figures.longestFrameMs = std::max(figures.longestFrameMs, ms);
            if (ms > 33) ++figures.framesOver33Ms;
        }
        figures.framesPerSecond = static_cast<double>(frameEnds.size() - 1) * 1e9 / static_cast<double>(frameEnds.back() - frameEnds.front());
        return figures;
    }

    testing::ShellWorld world;
    testing::HomeScene scene{world, systemClock()};
    QQuickWindow* window = nullptr;
};

GridScroll* scene = nullptr;

void report(benchmark::State& state, const ScrollFigures& figures)
{
    state.counters["fps"] = figures.framesPerSecond;
    state.counters["longest_frame_ms"] = figures.longestFrameMs;
    state.counters["frames_over_33ms"] = figures.framesOver33Ms;
}

void BM_FilmsGridScroll_PostersDownloading(benchmark::State& state)
{
    for (auto _ : state) report(state, scene->scroll(5000));
}
BENCHMARK(BM_FilmsGridScroll_PostersDownloading)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FilmsGridScroll_PostersCached(benchmark::State& state)
{
    for (auto _ : state) report(state, scene->scroll(5000));
}
BENCHMARK(BM_FilmsGridScroll_PostersCached)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavelin

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    tavelin::GridScroll grid;
    if (!grid.grid()) {
        qCritical("The films grid did not appear");
        return 1;
    }
    tavelin::scene = &grid;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
