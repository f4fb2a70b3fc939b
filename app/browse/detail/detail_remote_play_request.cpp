/*
 * Builds the payload in one branch per content type; a type that matches no branch ends as none.
 * Film and channel data come from the route's item, while a series also needs its loaded details,
 * because the episode to send is picked from them with the shared rules for order and resuming.
 */
#include "app/browse/detail/detail_remote_play_request.h"

#include "app/browse/detail/detail_rules.h"

namespace tavelin {

std::optional<RemotePlayPayload> detailRemotePlayRequest(const ContentDetailParams& params, const ProviderAccount& account,
    const std::optional<Series>& series, const ContinueWatchingState& progress, std::int64_t selectedSeason)
{
    RemotePlayPayload payload;
    payload.accountId = account.id();
    if (params.contentType == u"movie") {
        const auto* movie = std::get_if<Movie>(&params.item);
        // The type text and the stored item are checked separately, so a route whose item is of
        // another kind yields none instead of a null access.
        if (!movie) return std::nullopt;
        payload.type = RemotePlayContentType::movie;
        payload.streamId = movie->streamId;
        payload.containerExtension = movie->containerExtension.value_or(QString());
        payload.title = movie->name;
        return payload;
    }
    if (params.contentType == u"live") {
        const auto* channel = std::get_if<LiveStream>(&params.item);
        if (!channel || !channel->streamId || channel->streamId->isEmpty()) return std::nullopt;
        payload.type = RemotePlayContentType::live;
        payload.streamId = *channel->streamId;
        payload.title = channel->displayName.value_or(channel->name);
        if (account.endpoint().sourceType() == AccountSourceType::m3u) payload.channelKey = channel->channelId;
        return payload;
    }
    if (params.contentType == u"series") {
        if (!series) return std::nullopt;
        const QList<Episode> episodes = flattenSeriesEpisodes(*series);
        // This check must come before the index is used: the fallback below returns 0 even for an
        // empty list.
        if (episodes.isEmpty()) return std::nullopt;
        // The route's id, as playing the series uses it.
        const std::optional<QString> seriesId = itemIdOf(params.item);
        // Both lookups count positions in this same flattened list. With the entry on a finished
        // episode at index 4 and another following, index 5 is sent.
        const int index = resumeEpisodeIndex(episodes, progress, seriesId).value_or(firstEpisodeIndexOfSelectedSeason(episodes, selectedSeason));
        const Episode& episode = episodes[index];
        payload.type = RemotePlayContentType::series;
        payload.streamId = episode.id;
        payload.seriesId = seriesId;
        payload.containerExtension = episode.containerExtension;
        payload.seasonNumber = episode.seasonNumber;
        payload.episodeNumber = episode.episodeNumber;
        payload.title = series->name;
        return payload;
    }
    return std::nullopt;
}

} // namespace tavelin
