#pragma once

#include "app/catalog/lists/user_list_records.h"
#include "app/content/accounts/provider_account.h"
#include "app/content/records/stream_type.h"
#include "app/player/engine/playback_state.h"
#include "app/player/engine/player_item_opener.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

class ContinueWatchingController;
class LoadContinueWatchingUseCase;

// Where a stored position lets an item start, in seconds: 0 (the
// beginning) for a position under 10 s, at or past the end, at 95 % or more,
// or with under 30 s left; else the position.
std::int64_t applyResumeRule(std::int64_t positionSeconds, std::optional<std::int64_t> totalSeconds);

// The resume point of an item from the continue-watching entries: the first
// entry of the item, with its own total or else `fallbackTotalSeconds`.
Micros resumePosition(const std::vector<WatchProgress>& entries, std::optional<std::int64_t> fallbackTotalSeconds, const QString& streamId,
    StreamType type);

// The resume point of a queue item for the selected account: the
// continue-watching list when it is loaded, else a load of the account's
// entries; 0 for live items, without an account, and when the load fails.
QCoro::Task<Micros> lookupResumePosition(std::shared_ptr<ContinueWatchingController> continueWatching,
    std::shared_ptr<LoadContinueWatchingUseCase> loadContinueWatching, std::optional<ProviderAccount> selectedAccount, PlayerQueueItem item,
    StreamType type);

} // namespace tavelin
