// A burst of 500 different QML warnings (one failing binding in every
// delegate of a long list) reaching the crash reporting's message handler,
// against the baseline of recording each of them as a fatal report written at
// once, as every warning used to be.
#include "app/core/app_logger.h"
#include "app/core/crash_reporter.h"
#include "app/kit/telemetry/crash_reporting.h"
#include "platform/telemetry/local_crash_report_service.h"
#include "platform/telemetry/telemetry_runtime.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tavelin;

constexpr int kWarnings = 500;

struct Telemetry {
    Telemetry()
    {
        resetTelemetryForTesting();
        setTelemetryDataFolder(folder.path());
        ensureTelemetry();
    }
    ~Telemetry()
    {
        uninstallCrashReportingForTesting();
        resetTelemetryForTesting();
    }
    std::shared_ptr<LocalCrashReportService> service() const
    {
        return std::dynamic_pointer_cast<LocalCrashReportService>(telemetryServices()->crash);
    }
    QTemporaryDir folder;
};

void BM_BaselineEveryWarningAFatalReport(benchmark::State& state)
{
    Telemetry telemetry;
    const auto reporter = installCrashReporting(true, std::make_shared<AppLogger>(), QStringLiteral("anon"));
    for (auto _ : state) {
        for (int i = 0; i < kWarnings; ++i) {
            reporter->recordError(QStringLiteral("TypeError: Cannot read property 'title' of null (qrc:/app/Grid.qml:%1)").arg(i),
                currentStackTrace(), QStringLiteral("framework error"), true);
        }
    }
    state.SetItemsProcessed(state.iterations() * kWarnings);
}

void BM_WarningBurstThroughTheHandler(benchmark::State& state)
{
    Telemetry telemetry;
    // The earlier handler would print every line; the benchmark measures the
    // reporting only.
    const QtMessageHandler quiet = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    installCrashReporting(true, std::make_shared<AppLogger>(), QStringLiteral("anon"));
    int run = 0;
    for (auto _ : state) {
        ++run;
        for (int i = 0; i < kWarnings; ++i) {
            QMessageLogger("qrc:/app/Grid.qml", run * kWarnings + i, nullptr).warning("TypeError: Cannot read property 'title' of null");
        }
    }
    // Outside the timed loop: the writing runs on the report service's worker.
    telemetry.service()->flush();
    state.SetItemsProcessed(state.iterations() * kWarnings);
    uninstallCrashReportingForTesting();
    qInstallMessageHandler(quiet);
}

BENCHMARK(BM_BaselineEveryWarningAFatalReport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WarningBurstThroughTheHandler)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
