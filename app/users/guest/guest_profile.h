#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/core/json.h"

#include <vector>

namespace tavelin {

// The guest's local document: the guest session flag, the provider accounts
// and the four user lists, each entry a JSON object in its stored form.
struct GuestProfile {
    bool active = false;
    std::vector<json::object> accounts;
    std::vector<json::object> favorites;
    std::vector<json::object> watchLater;
    std::vector<json::object> continueWatching;
    std::vector<json::object> categoryVisibility;

    static GuestProfile empty() { return GuestProfile(); }
    // "active" must be true, false or missing; a list key that is not an
    // array reads as empty, and elements that are not objects are dropped.
    // Throws AppError for an "active" of another kind.
    static GuestProfile fromJson(const json::object& object);
    // "version", "active" and the five lists, in this order.
    json::object toJson() const;

    bool operator==(const GuestProfile&) const = default;
};

// An account entry of the profile: id, name, username, password, url,
// source_type, created_at, last_used_at (null when never used).
json::object guestAccountToJson(const ProviderAccount& account);
// Throws AppError when a required text is missing or created_at does not
// parse; an unreadable last_used_at reads as never used.
ProviderAccount guestAccountFromJson(const json::object& entry);

} // namespace tavelin
