#pragma once

#include "app/core/boxed_optional.h"
#include "app/core/insertion_ordered_map.h"
#include "app/core/instant.h"
#include "app/core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavelin {

struct XtreamLiveStream;

// A programme attached to a live channel; every field may be missing.
struct TvProgrammeInfo {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> category;
    std::optional<QString> genre;
    std::optional<Instant> startTime;
    std::optional<Instant> stopTime;
    std::optional<QString> language;
    std::optional<QString> rating;

    // "HH:mm - HH:mm" in local time, or "null" when either end is missing.
    QString timeRange() const;
    // "TvProgrammeInfo(title: …, timeRange: …, category: …)", for logs.
    QString toString() const;

    static TvProgrammeInfo fromJson(const json::object& object);
    json::object toJson() const;

    bool operator==(const TvProgrammeInfo&) const = default;
};

// One live channel.
struct LiveStream {
    QString name;
    // The direct address of playlist channels; panel and portal channels get
    // theirs when they are played.
    QString url;
    std::optional<QString> iconUrl;
    QString categoryId = QStringLiteral("0");
    std::optional<QString> streamId;
    std::optional<std::int64_t> tvArchive;
    std::optional<std::int64_t> tvArchiveDuration;
    std::optional<QString> displayName;
    // The guide's id of the channel.
    std::optional<QString> channelId;
    // Boxed: a playlist holds channels by the hundred thousand, nearly all
    // without a programme, and inline these would triple a channel's size.
    BoxedOptional<TvProgrammeInfo> currentProgramme;
    BoxedOptional<TvProgrammeInfo> nextProgramme;
    std::optional<QList<TvProgrammeInfo>> todayProgrammes;
    std::optional<QString> description;
    std::optional<QString> language;
    // Request headers the stream needs, in the playlist's order.
    std::optional<OrderedTextMap> httpHeaders;
    // Every group of a channel listed in several.
    QStringList categoryIds;

    static LiveStream fromXtream(const XtreamLiveStream& row);
    static LiveStream fromJson(const json::object& object);
    json::object toJson() const;
    // A multi-line dump for logs.
    QString toString() const;

    bool operator==(const LiveStream&) const = default;
};

} // namespace tavelin
