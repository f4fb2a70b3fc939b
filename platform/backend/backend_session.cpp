#include "platform/backend/backend_session.h"

#include "app/core/errors.h"

namespace tavelin {
namespace {

// Whole seconds as stated, within [low, high]; what is not a number in that
// range (a lifetime of 1e30 s, an end in the year 3 million) is held at the
// nearer end rather than overflowing the microseconds of an Instant.
std::int64_t secondsWithin(const json::value& stated, std::int64_t low, std::int64_t high)
{
    const double seconds = stated.to_number<double>();
    if (!(seconds > static_cast<double>(low))) return low;
    if (seconds >= static_cast<double>(high)) return high;
    return static_cast<std::int64_t>(seconds);
}

} // namespace

BackendUser BackendUser::fromJson(const json::object& object)
{
    BackendUser user;
    user.id = requireJsonText(object, "id");
    if (const auto* email = object.if_contains("email"); email && email->is_string()) {
        user.email = fromJsonString(email->get_string());
    }
    if (const auto* metadata = object.if_contains("user_metadata"); metadata && metadata->is_object()) {
        user.userMetadata = metadata->get_object();
    }
    if (const auto* confirmed = object.if_contains("email_confirmed_at"); confirmed && confirmed->is_string()) {
        user.emailConfirmedAt = fromJsonString(confirmed->get_string());
    }
    if (const auto* identities = object.if_contains("identities"); identities && identities->is_array()) {
        for (const auto& identity : identities->get_array()) {
            if (!identity.is_object()) continue;
            if (const auto* provider = identity.get_object().if_contains("provider"); provider && provider->is_string()) {
                user.identityProviders.append(fromJsonString(provider->get_string()));
            }
        }
    }
    user.record = object;
    return user;
}

std::optional<QString> BackendUser::metadataText(std::string_view key) const
{
    const auto* value = userMetadata.if_contains(key);
    if (!value || !value->is_string()) return std::nullopt;
    return fromJsonString(value->get_string());
}

bool BackendSession::isExpiredAt(const Instant& now) const
{
    return expiresAt.microsecondsSince(now) < kExpiryMarginSeconds * 1000000;
}

std::optional<BackendSession> BackendSession::fromTokenReply(const json::object& reply, const Instant& now)
{
    const auto* token = reply.if_contains("access_token");
    const auto* user = reply.if_contains("user");
    if (!token || !token->is_string() || token->get_string().empty() || !user || !user->is_object()) {
        return std::nullopt;
    }
    BackendSession session;
    session.accessToken = fromJsonString(token->get_string());
    if (const auto* refresh = reply.if_contains("refresh_token"); refresh && refresh->is_string()) {
        session.refreshToken = fromJsonString(refresh->get_string());
    }
    if (const auto* type = reply.if_contains("token_type"); type && type->is_string()) {
        session.tokenType = fromJsonString(type->get_string());
    }
    const auto* expiresAt = reply.if_contains("expires_at");
    const auto* expiresIn = reply.if_contains("expires_in");
    // The lifetime counted from the arrival on this machine's clock: the
    // service's own "expires_at" is an instant on its clock, and the two
    // clocks may be hours apart. A stored session carries only the
    // "expires_at" this side computed, on its own clock.
    if (expiresIn && expiresIn->is_number()) {
        session.expiresAt = now.toUtc().addSeconds(secondsWithin(*expiresIn, 0, kMaxLifetimeSeconds));
    } else if (expiresAt && expiresAt->is_number()) {
        const std::int64_t latest = now.microsecondsSinceEpoch() / 1000000 + kMaxLifetimeSeconds;
        session.expiresAt = Instant::fromMicrosecondsSinceEpoch(secondsWithin(*expiresAt, 0, latest) * 1000000);
    } else {
        // Without an expiry the token is treated as already expiring, so the
        // next use refreshes it rather than trusting it forever.
        session.expiresAt = now.toUtc();
    }
    session.user = BackendUser::fromJson(user->get_object());
    return session;
}

json::object BackendSession::toJson() const
{
    json::object object;
    object["access_token"] = toJsonString(accessToken);
    object["token_type"] = toJsonString(tokenType);
    object["expires_at"] = expiresAt.microsecondsSinceEpoch() / 1000000;
    object["refresh_token"] = toJsonString(refreshToken);
    object["user"] = user.record;
    return object;
}

} // namespace tavelin
