#pragma once

#include "app/core/instant.h"
#include "app/core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavelin {

// One guide entry.
struct EpgProgram {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<Instant> startTime;
    std::optional<Instant> endTime;

    // "EpgProgram(title: …, startTime: …, endTime: …)", for logs.
    QString toString() const;
    static EpgProgram fromJson(const json::object& object);
    json::object toJson() const;

    bool operator==(const EpgProgram&) const = default;
};

// The guide of one channel.
struct EpgData {
    QString channelId;
    QString channelName;
    bool hasEpgData = false;
    // In the order the source gave them.
    QList<EpgProgram> programs;

    QString toString() const;
    static EpgData fromJson(const json::object& object);
    json::object toJson() const;

    // Two guides are the same guide when they name the same channel with the
    // same data flag; their entries are not compared.
    bool operator==(const EpgData& other) const
    {
        return channelId == other.channelId && channelName == other.channelName && hasEpgData == other.hasEpgData;
    }
};

} // namespace tavelin
