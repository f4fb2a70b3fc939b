#pragma once

#include "app/player/remote/remote_play_payload.h"

#include <QCoroTask>

#include <optional>

namespace tavelin {

// What a screen sends to a TV when its play-on-TV button is pressed: the
// detail screen's item, the running playback of the player.
class RemotePlayRequestBuilder {
public:
    virtual ~RemotePlayRequestBuilder() = default;
    // None when the screen has nothing a TV could play.
    virtual QCoro::Task<std::optional<RemotePlayPayload>> buildRemotePlayRequest() = 0;
};

} // namespace tavelin
