#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/player/engine/playback_state.h"
#include "app/player/engine/player_page_params.h"
#include "app/player/remote/remote_play_payload.h"

#include <QString>

#include <optional>

namespace tavelin {

// Where the up-next offer for the next episode stands.
enum class NextEpisodeStage { hidden, countdown, compact };

struct UpNextState {
    NextEpisodeStage stage = NextEpisodeStage::hidden;
    int secondsLeft = 0;

    bool operator==(const UpNextState&) const = default;
};

enum class NextEpisodeStep { hide, show, keep, advance, startFallback };

struct UpNextDecision {
    NextEpisodeStep step = NextEpisodeStep::keep;
    std::optional<NextEpisodeStage> stage;
    int seconds = 0;

    bool operator==(const UpNextDecision&) const = default;
};

// What the user did to the offer of the episode on screen.
struct UpNextFlags {
    bool dismissed = false;
    bool advanced = false;

    void reset() { *this = UpNextFlags(); }
    bool operator==(const UpNextFlags&) const = default;
};

struct UpNextInput {
    // Auto-play next is on, the queue is a series and it has a next episode.
    bool eligible = false;
    bool hasError = false;
    bool completed = false;
    Micros position{0};
    Micros duration{0};
};

// The offer for a playback state: a card from 60 s before the end, a
// countdown from 10 s, the next episode at the end. Episodes under 5 minutes
// get no card, only a 10 s countdown once they ended. Resets `flags` where a
// new episode or a seek back makes the earlier choice void.
UpNextDecision decideUpNext(const UpNextInput& input, UpNextFlags& flags);

// The second title line of a queue item: the channel's programme, or the
// episode's "S1E2 · Title" (the title alone when it names the same episode).
QString episodeLabel(const PlayerQueueItem* item, const QString& collectionTitle);

// 1:05:09 from an hour on, else 05:09.
QString formatPlaybackTime(Micros duration);

// The picture fit stored under its name; contain for any other name.
VideoFit videoFitFromName(const QString& name);
QString videoFitName(VideoFit fit);

// What a TV needs to take the current playback over; none when anything
// needed is missing.
struct HandOverInput {
    const PlayerPageParams* params = nullptr;
    const ProviderAccount* account = nullptr;
    const PlayerQueueItem* item = nullptr;
    QString title;
    Micros position{0};
    bool playing = false;
    MediaTrack audio;
    MediaTrack subtitle;
};
std::optional<RemotePlayPayload> buildHandOverPayload(const HandOverInput& input);

} // namespace tavelin
