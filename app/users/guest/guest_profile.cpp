/*
 * Converts the guest profile and its account entries to and from JSON. The lists are carried as
 * raw objects, so loading a profile does not check what is inside an entry; an account entry is
 * checked only when guestAccountFromJson turns it into a ProviderAccount. That way one bad entry
 * does not stop the whole profile from loading.
 */
#include "app/users/guest/guest_profile.h"

#include "app/core/errors.h"

namespace tavelin {
namespace {

// A missing key and a value of another kind both give an empty list. Kept elements stay in order:
// [{A}, 5, {B}] gives A and B.
std::vector<json::object> objectsOf(const json::object& object, std::string_view key)
{
    std::vector<json::object> out;
    const auto* value = object.if_contains(key);
    if (!value || !value->is_array()) return out;
    for (const auto& element : value->get_array()) {
        if (element.is_object()) out.push_back(element.get_object());
    }
    return out;
}

json::array arrayOf(const std::vector<json::object>& entries)
{
    json::array out;
    for (const auto& entry : entries) out.push_back(entry);
    return out;
}

} // namespace

GuestProfile GuestProfile::fromJson(const json::object& object)
{
    GuestProfile profile;
    if (const auto* active = object.if_contains("active")) {
        // A null counts as another kind and throws too; only a missing key leaves the default
        // false.
        if (!active->is_bool()) throw AppError(QStringLiteral("Invalid guest profile: \"active\" is not true or false"));
        profile.active = active->get_bool();
    }
    // Entries are copied whole, so keys unknown to this code survive a load and save inside an
    // entry, but not at the top level of the profile.
    profile.accounts = objectsOf(object, "accounts");
    profile.favorites = objectsOf(object, "favorites");
    profile.watchLater = objectsOf(object, "watch_later");
    profile.continueWatching = objectsOf(object, "continue_watching");
    profile.categoryVisibility = objectsOf(object, "category_visibility");
    return profile;
}

json::object GuestProfile::toJson() const
{
    json::object object;
    object["version"] = 1;
    object["active"] = active;
    object["accounts"] = arrayOf(accounts);
    object["favorites"] = arrayOf(favorites);
    object["watch_later"] = arrayOf(watchLater);
    object["continue_watching"] = arrayOf(continueWatching);
    object["category_visibility"] = arrayOf(categoryVisibility);
    return object;
}

json::object guestAccountToJson(const ProviderAccount& account)
{
    json::object entry;
    entry["id"] = toJsonString(account.id());
    entry["name"] = toJsonString(account.name());
    entry["username"] = toJsonString(account.endpoint().username());
    entry["password"] = toJsonString(account.endpoint().password());
    entry["url"] = toJsonString(account.endpoint().url());
    entry["source_type"] = toJsonString(accountSourceTypeName(account.endpoint().sourceType()));
    entry["created_at"] = toJsonString(account.createdAt().toIso8601());
    // Both branches must be a json::value; the default-made one is the JSON null.
    entry["last_used_at"] = account.lastUsedAt() ? json::value(toJsonString(account.lastUsedAt()->toIso8601())) : json::value();
    return entry;
}

ProviderAccount guestAccountFromJson(const json::object& entry)
{
    const QString createdText = requireJsonText(entry, "created_at");
    const auto createdAt = Instant::parseIso8601(createdText);
    // The creation time is required, unlike the last use, because the account cannot be built
    // without it.
    if (!createdAt) throw AppError(QStringLiteral("Invalid guest account creation time"));
    std::optional<Instant> lastUsedAt;
    if (const auto* used = entry.if_contains("last_used_at"); used && used->is_string()) {
        // A text that does not parse leaves the optional empty, so the account still loads.
        lastUsedAt = Instant::parseIso8601(fromJsonString(used->get_string()));
    }
    std::optional<QString> sourceType;
    // A missing or non-text source type is passed on as none, leaving the choice to
    // accountSourceTypeFromName.
    if (const auto* type = entry.if_contains("source_type"); type && type->is_string()) sourceType = fromJsonString(type->get_string());
    ProviderEndpoint endpoint(requireJsonText(entry, "username"), requireJsonText(entry, "password"), requireJsonText(entry, "url"),
        accountSourceTypeFromName(sourceType));
    return ProviderAccount(requireJsonText(entry, "id"), requireJsonText(entry, "name"), std::move(endpoint), *createdAt, lastUsedAt);
}

} // namespace tavelin
