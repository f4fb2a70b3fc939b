#pragma once

#include "app/core/instant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavelin {

struct XtreamAccountInfo;

// The flat summary of a provider line that the accounts screen and the line
// notice show.
struct ServerInfo {
    // The panel's status, or "unknown" when it sent none.
    QString status = QStringLiteral("unknown");
    // "2019-02-19 23:41:50.000Z"
    std::optional<QString> expDate;
    std::optional<QString> maxConnections;
    std::optional<QString> activeCons;
    std::optional<int> auth;
    std::optional<QString> url;
    std::optional<QString> port;
    std::optional<QString> createdAt;
    std::optional<QString> isTrial;
    std::optional<QString> message;
    std::optional<QString> httpsPort;
    std::optional<QString> serverProtocol;
    std::optional<QString> timezone;
    std::optional<QString> timeNow;
    std::optional<QStringList> allowedOutputFormats;
    // Set only for playlist accounts.
    std::optional<std::int64_t> channelCount;

    static ServerInfo fromAccountInfo(const XtreamAccountInfo& info);

    // Empty, "active" and "unknown" (any case, blanks trimmed) count as active.
    bool isActive() const;
    std::optional<Instant> expiresAt() const;
    std::optional<std::int64_t> activeConnections() const;
    std::optional<std::int64_t> maxConnectionsCount() const;
    QString toString() const;

    bool operator==(const ServerInfo&) const = default;
};

// Whole calendar days from the local date of `now` to the local date of
// `expiry`; negative once the expiry date has passed. Counted on the
// calendar, so a daylight-saving change never loses a day.
std::int64_t daysLeft(const Instant& expiry, const Instant& now);

// The text form of a time in server information: date, a blank, the time
// with milliseconds and "Z" ("2019-02-19 23:41:50.000Z").
QString serverInfoTimeText(const Instant& time);

} // namespace tavelin
