// Time from launching the real program to its first frame, against the
// smallest Qt Quick window started the same way (bench_minimal_quick_window):
// each on a desktop of its own (Xvfb, a session bus with an unlocked keyring,
// a fresh home folder), Tavelin talking to the service stand-in on loopback
// as scripts/run has it. The first start is on the fresh home; the second on
// the home the first left (caches warm), after a clean end.
//
// Both print one line once their first frame is drawn; the time is taken
// from the launch to that line, loading the libraries included, and the
// programs' own figure (from main) is reported beside it. The two programs
// take turns in each iteration, so that a loaded machine weighs on both.
#include "tests/host/desktop_session.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/child_processes.h"
#include "tests/support/run_task.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace {

using namespace tavelin;
using namespace std::chrono_literals;

// One start to the first frame: from the launch, and from the program's main.
struct FirstFrame {
    double sinceLaunchMs = 0;
    double sinceMainMs = 0;
};

std::optional<FirstFrame> startToFirstFrame(const QString& program, const testing::DesktopSession& desktop, const testing::BackendStandin& standin,
    std::string& problem)
{
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("TAVELIN_BACKEND_URL"), standin.baseUrl());
    environment.insert(QStringLiteral("TAVELIN_BACKEND_PUBLIC_KEY"), standin.publicKey());
    QProcess process;
    process.setProcessEnvironment(environment);
    QString output;
    std::optional<FirstFrame> seen;
    QElapsedTimer sinceLaunch;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        output += QString::fromUtf8(process.readAllStandardOutput());
        static const QRegularExpression line(QStringLiteral("first screen \"[^\"]+\" drawn (\\d+) ms after start"));
        const QRegularExpressionMatch match = line.match(output);
        if (!seen && match.hasMatch()) seen = FirstFrame{static_cast<double>(sinceLaunch.elapsed()), match.captured(1).toDouble()};
    });
    sinceLaunch.start();
    process.start(program, {});
    testing::waitUntil([&] { return seen.has_value() || process.state() == QProcess::NotRunning; }, 60s);
    // Ended as a session's logout ends it, so that what it keeps for the
    // next start is written.
    process.terminate();
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (!seen) problem = (program + QStringLiteral(" drew no first frame: ") + output + QString::fromUtf8(process.readAllStandardError())).toStdString();
    return seen;
}

// Sums over the iterations, reported as averages.
struct Figures {
    double program[2] = {};
    double programMain[2] = {};
    double minimal[2] = {};
    double minimalMain[2] = {};
};

void BM_FirstFrameAgainstAMinimalQuickWindow(benchmark::State& state)
{
    testing::becomeChildSubreaper();
    testing::BackendStandin standin;
    if (!testing::startTavelinService(standin)) {
        state.SkipWithError("the service stand-in did not start");
        return;
    }
    Figures sums;
    for (auto _ : state) {
        double programFirst = 0;
        for (const bool isProgram : {false, true}) {
            testing::DesktopSession desktop(true);
            if (!desktop.problem().isEmpty()) {
                state.SkipWithError(desktop.problem().toStdString().c_str());
                return;
            }
            const QString path = QString::fromUtf8(isProgram ? TAVELIN_PROGRAM : MINIMAL_QUICK_WINDOW);
            for (const int start : {0, 1}) {
                std::string problem;
                const std::optional<FirstFrame> frame = startToFirstFrame(path, desktop, standin, problem);
                if (!frame) {
                    state.SkipWithError(problem.c_str());
                    return;
                }
                (isProgram ? sums.program : sums.minimal)[start] += frame->sinceLaunchMs;
                (isProgram ? sums.programMain : sums.minimalMain)[start] += frame->sinceMainMs;
                if (isProgram && start == 0) programFirst = frame->sinceLaunchMs;
            }
        }
        state.SetIterationTime(programFirst / 1000.0);
    }
    const auto average = [&](double sum) { return benchmark::Counter(sum, benchmark::Counter::kAvgIterations); };
    const char* starts[] = {"first", "second"};
    for (const int start : {0, 1}) {
        const std::string name = starts[start];
        state.counters[name + "_program_ms"] = average(sums.program[start]);
        state.counters[name + "_minimal_ms"] = average(sums.minimal[start]);
        state.counters[name + "_ratio"] = sums.minimal[start] > 0 ? sums.program[start] / sums.minimal[start] : 0;
        state.counters[name + "_program_main_ms"] = average(sums.programMain[start]);
        state.counters[name + "_minimal_main_ms"] = average(sums.minimalMain[start]);
    }
}

BENCHMARK(BM_FirstFrameAgainstAMinimalQuickWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // The stand-in and the desktops answer through this process's event
    // loop; the benchmark itself shows nothing.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
