#pragma once

#include "app/browse/detail/content_detail_params.h"
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/content/accounts/provider_account.h"
#include "app/player/remote/remote_play_payload.h"

#include <optional>

namespace tavelin {

// What the detail screen sends to a TV for the selected account: the film;
// the channel (only with a stream id; with its guide id as the channel key
// on an M3U account); the series' episode that playing would start with
// (the resume episode, else the first of the selected season, else the
// first). None for a series without episodes and for any other kind.
std::optional<RemotePlayPayload> detailRemotePlayRequest(const ContentDetailParams& params, const ProviderAccount& account,
    const std::optional<Series>& series, const ContinueWatchingState& progress, std::int64_t selectedSeason);

} // namespace tavelin
