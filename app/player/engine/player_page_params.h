#pragma once

#include <QList>
#include <QMetaType>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavelin {

// One entry of the player's queue: a live channel, an episode or a movie, as
// the opener built it.
struct PlayerQueueItem {
    // The stream id (empty for a channel without one), or the episode id.
    QString id;
    QString title;
    // A channel's current programme; empty otherwise.
    QString subtitle;
    std::optional<QString> imageUrl;
    std::optional<QString> guideChannelId;
    QString containerExtension;
    std::optional<std::int64_t> durationSecs;
    std::optional<std::int64_t> season;
    std::optional<std::int64_t> episode;
    std::optional<int> year;

    bool operator==(const PlayerQueueItem&) const = default;
};

// The arguments of the route "player": the queue to play and what the
// player shows and searches subtitles with.
struct PlayerPageParams {
    // "live", "movie" or "series".
    QString contentType;
    // In playing order; never empty.
    QList<PlayerQueueItem> queue;
    int startIndex = 0;
    // The series name for a series; empty otherwise.
    QString collectionTitle;
    // The category of a channel or a movie; empty for a series.
    QString categoryName;
    std::optional<QString> seriesId;
    std::optional<std::int64_t> movieDbId;
    std::optional<int> year;
    QString cast;
    // Where the item was on screen when it was chosen, in the window's
    // coordinates: the player grows out of it and shrinks back into it.
    std::optional<QRectF> launchRect;

    bool operator==(const PlayerPageParams&) const = default;
};

} // namespace tavelin

Q_DECLARE_METATYPE(tavelin::PlayerPageParams)
