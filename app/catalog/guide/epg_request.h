#pragma once

#include "app/content/accounts/provider_endpoint.h"
#include "app/content/records/live_stream.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tavelin {

// The channel whose guide is asked for.
struct EpgChannelRef {
    // The numeric stream id; 0 when the channel has none or it is not a number.
    std::int64_t streamId = 0;
    // The guide's id of the channel when it has one, else its stream id as
    // text: the cache key and the id looked up in XMLTV guides.
    QString guideKey;
    std::optional<QString> channelName;

    // A catalogue channel: its guide id, else its stream id, else "0"; its
    // display name, else its name.
    static EpgChannelRef fromLiveStream(const LiveStream& stream);

    bool operator==(const EpgChannelRef&) const = default;
};

// What the guide of one channel is asked with: the account and the channel.
struct EpgRequest {
    ProviderEndpoint endpoint;
    EpgChannelRef channel;
};

} // namespace tavelin
