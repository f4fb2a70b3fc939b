/*
 * Maps a catalogue stream to the reference a guide request carries: without a guide id, stream id
 * "812" gives streamId 812 and guideKey "812", while "ch-a" gives 0 and "ch-a".
 */
#include "app/catalog/guide/epg_request.h"

namespace tavelin {

EpgChannelRef EpgChannelRef::fromLiveStream(const LiveStream& stream)
{
    EpgChannelRef channel;
    bool numeric = false;
    const std::int64_t id = stream.streamId.value_or(QString()).toLongLong(&numeric);
    channel.streamId = numeric ? id : 0;
    if (stream.channelId && !stream.channelId->isEmpty()) {
        channel.guideKey = *stream.channelId;
    } else {
        channel.guideKey = stream.streamId.value_or(QStringLiteral("0"));
    }
    channel.channelName = stream.displayName ? stream.displayName : std::optional<QString>(stream.name);
    return channel;
}

} // namespace tavelin
