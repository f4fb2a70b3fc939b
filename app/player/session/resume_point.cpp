/*
 * Turns stored watch progress into a start position. lookupResumePosition picks the source of the
 * entries, resumePosition finds the item's entry, and applyResumeRule decides whether its seconds
 * are worth resuming. Zero means the beginning at every stage, so callers cannot tell a missing
 * entry from a rejected one.
 */
#include "app/player/session/resume_point.h"

#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/user_list_use_cases.h"

#include <chrono>

namespace tavelin {

std::int64_t applyResumeRule(std::int64_t positionSeconds, std::optional<std::int64_t> totalSeconds)
{
    if (positionSeconds < 10) return 0;
    // Without a usable total the rules about the end cannot apply, so any position from 10 s up is
    // kept.
    if (!totalSeconds || *totalSeconds <= 0) return positionSeconds;
    const std::int64_t total = *totalSeconds;
    if (positionSeconds >= total) return 0;
    // 95 % of the total in milliseconds, compared without rounding.
    if (positionSeconds * 1000 * 100 >= total * 1000 * 95) return 0;
    // Matters for totals under 10 minutes: 275 s of 300 s is below 95 %, yet only 25 s are left,
    // so it starts over.
    if (total - positionSeconds < 30) return 0;
    return positionSeconds;
}

Micros resumePosition(const std::vector<WatchProgress>& entries, std::optional<std::int64_t> fallbackTotalSeconds, const QString& streamId,
    StreamType type)
{
    for (const WatchProgress& entry : entries) {
        if (entry.streamId != streamId || entry.streamType != type) continue;
        const std::optional<std::int64_t> total = entry.totalDuration ? entry.totalDuration : fallbackTotalSeconds;
        // The first match ends the search even when the rule turns it into 0. entry.duration is
        // the stored position here, not the item's length.
        return std::chrono::duration_cast<Micros>(std::chrono::seconds(applyResumeRule(entry.duration, total)));
    }
    return Micros(0);
}

// The parameters are taken by value so that the coroutine's frame owns them across the wait.
QCoro::Task<Micros> lookupResumePosition(std::shared_ptr<ContinueWatchingController> continueWatching,
    std::shared_ptr<LoadContinueWatchingUseCase> loadContinueWatching, std::optional<ProviderAccount> selectedAccount, PlayerQueueItem item,
    StreamType type)
{
    if (type == StreamType::live || !selectedAccount) co_return Micros(0);
    std::vector<WatchProgress> entries;
    // A loaded list is used even when it is empty; no load follows then.
    if (continueWatching && continueWatching->state().is<ContinueWatchingLoaded>()) {
        entries = continueWatching->state().items();
    } else {
        // Named before the wait: g++ 12 destroys a temporary converted inside
        // a co_await expression twice.
        std::optional<LoadContinueWatchingParams> params = LoadContinueWatchingParams{selectedAccount->id()};
        const Result<std::vector<WatchProgress>> loaded = co_await loadContinueWatching->call(std::move(params));
        if (!loaded.isSuccess()) co_return Micros(0);
        entries = *loaded.value();
    }
    co_return resumePosition(entries, item.durationSecs, item.id, type);
}

} // namespace tavelin
