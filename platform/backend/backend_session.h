#pragma once

#include "app/core/instant.h"
#include "app/core/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavelin {

// The signed-in user as the Tavelin service reports it.
struct BackendUser {
    QString id;
    QString email; // empty when the user has none
    json::object userMetadata;
    std::optional<QString> emailConfirmedAt;
    QStringList identityProviders; // "email", "google", "apple", in the service's order
    // The service's whole record, kept so that a stored session reads back unchanged.
    json::object record;

    // Throws AppError when "id" is missing or not text.
    static BackendUser fromJson(const json::object& object);
    // A text entry of the user metadata, or none.
    std::optional<QString> metadataText(std::string_view key) const;

    bool operator==(const BackendUser&) const = default;
};

// A session of the auth service: the tokens and when the access token expires.
struct BackendSession {
    QString accessToken;
    QString refreshToken; // empty when the service gave none
    QString tokenType;
    Instant expiresAt;
    BackendUser user;

    // A session counts as expired when less than this is left of it.
    static constexpr std::int64_t kExpiryMarginSeconds = 30;
    bool isExpiredAt(const Instant& now) const;

    // The longest lifetime believed of a token reply; a longer one, or an
    // expiry further off, is read as this long from the arrival.
    static constexpr std::int64_t kMaxLifetimeSeconds = 7 * 24 * 3600;

    // Reads a token reply ("access_token", "refresh_token", "expires_in"
    // seconds from `now` (the arrival, on the local clock; none or less is
    // read as 0), else "expires_at" in seconds since the epoch (before the
    // epoch read as the epoch), "user"); none when it holds no access token
    // or no user.
    static std::optional<BackendSession> fromTokenReply(const json::object& reply, const Instant& now);
    // The stored form, read back by fromTokenReply.
    json::object toJson() const;

    bool operator==(const BackendSession&) const = default;
};

} // namespace tavelin
