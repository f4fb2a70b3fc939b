// Writes 100 000 entries of about 400 bytes into one encrypted box in one
// transaction, then opens the box afresh from disk and reads every entry (on
// a worker where the box can).
// Each reports the longest time the UI thread went without running its event
// loop ("ui_block_ms") and the most processor time it spent between two
// turns ("ui_busy_ms").

#include "bench/ui_block_meter.h"
#include "platform/boxes/box_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using namespace tavelin;
using bench::runMeasuringBlocks;
using bench::UiBlocks;

constexpr int kEntries = 100000;
const QByteArray kKey(32, '\x42');

template <class T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

std::vector<Box::Entry> makeEntries()
{
    std::vector<Box::Entry> entries;
    entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        // A JSON text of about 400 bytes, like a cached catalogue entry.
        QString value = QStringLiteral(R"({"movie":{"streamId":"%1","name":"Movie number %1","categoryId":"%2","icon":"http://img.example/p/%1.jpg",)"
                                       R"("rating":"7.4","added":"1700000000","plot":")")
                            .arg(i)
                            .arg(i % 97);
        value += QString(400 - value.size() - 40, u'x');
        value += QStringLiteral(R"("},"accountId":"acc","cachedAt":1700000000000})");
        entries.emplace_back(QString::number(i), value);
    }
    return entries;
}

void BM_WriteAllInOneTransaction(benchmark::State& state)
{
    const auto entries = makeEntries();
    UiBlocks block;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        BoxStore store(folder.path());
        auto box = wait(store.open(QStringLiteral("Bench"), kKey));
        std::vector<Box::Entry> batch = entries;
        state.ResumeTiming();
        runMeasuringBlocks([&] { return box->putAll(std::move(batch)); }, block);
        state.PauseTiming();
        wait(store.closeAll());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    block.report(state);
}

void BM_OpenFromDiskAndReadAll(benchmark::State& state)
{
    QTemporaryDir folder;
    {
        BoxStore store(folder.path());
        wait(wait(store.open(QStringLiteral("Bench"), kKey))->putAll(makeEntries()));
        wait(store.closeAll());
    }
    std::size_t bytes = 0;
    const auto openAndReadAll = [&](UiBlocks& blocks) {
        BoxStore store(folder.path());
        const std::vector<Box::Entry> entries = runMeasuringBlocks(
            [&]() -> QCoro::Task<std::vector<Box::Entry>> {
                const std::shared_ptr<Box> box = co_await store.open(QStringLiteral("Bench"), kKey);
                co_return co_await box->readEntries();
            },
            blocks);
        bytes = 0;
        for (const auto& [key, value] : entries) bytes += std::get<QString>(value).size();
        benchmark::DoNotOptimize(bytes);
        if (entries.size() != kEntries) state.SkipWithError("entries missing");
        wait(store.closeAll());
    };
    // One untimed round first: freeing what the set-up wrote leaves the
    // allocator tidying up at its next large request, which is not the box
    // store's doing.
    UiBlocks warmUp;
    openAndReadAll(warmUp);
    UiBlocks block;
    for (auto _ : state) openAndReadAll(block);
    state.SetItemsProcessed(state.iterations() * kEntries);
    state.counters["chars_read"] = static_cast<double>(bytes);
    block.report(state);
}

BENCHMARK(BM_WriteAllInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenFromDiskAndReadAll)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
