#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>

#include <time.h>

namespace tavelin::bench {

// How long the UI thread went without a turn of its event loop, the longest
// seen over the runs of one benchmark:
// - blockMs: the most a 1 ms timer on the thread came late (what a user
//   sees, including time the system gave to other threads);
// - busyMs: the most processor time the thread itself spent between two
//   turns (the work that held it up, whatever else the machine was doing).
struct UiBlocks {
    double blockMs = 0;
    double busyMs = 0;

    void report(benchmark::State& state, const std::string& prefix = "ui") const
    {
        state.counters[prefix + "_block_ms"] = blockMs;
        state.counters[prefix + "_busy_ms"] = busyMs;
    }
};

inline qint64 threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Starts the task that start() gives and runs this thread's event loop until
// it has finished, noting in `blocks` how long the loop went without a turn,
// the part of the task that runs before its first suspension included.
template <class Start>
auto runMeasuringBlocks(Start start, UiBlocks& blocks)
{
    using T = typename decltype(start())::value_type;
    QElapsedTimer sinceTick;
    qint64 cpuAtTick = 0;
    qint64 longest = 0;
    qint64 longestBusy = 0;
    const auto tick = [&] {
        const qint64 cpu = threadCpuNanoseconds();
        longest = std::max(longest, sinceTick.nsecsElapsed());
        longestBusy = std::max(longestBusy, cpu - cpuAtTick);
        sinceTick.restart();
        cpuAtTick = cpu;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();
    sinceTick.start();
    cpuAtTick = threadCpuNanoseconds();
    const auto finish = [&] {
        tick();
        blocks.blockMs = std::max(blocks.blockMs, static_cast<double>(longest) / 1e6 - 1.0);
        blocks.busyMs = std::max(blocks.busyMs, static_cast<double>(longestBusy) / 1e6);
    };
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(start());
        finish();
    } else {
        std::optional<T> value;
        auto waiting = [&]() -> QCoro::Task<> { value.emplace(co_await start()); };
        QCoro::waitFor(waiting());
        finish();
        return std::move(*value);
    }
}

} // namespace tavelin::bench
