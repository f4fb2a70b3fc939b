/*
 * Converts a provider account between its in-memory form and two JSON forms that hold the same
 * fields under different key spellings. Reading goes from JSON through readFields into a flat
 * record and then through accountOf into a ProviderAccount; writing takes the same path back
 * through fieldsOf and writeFields. The cached and the remote form share these helpers and differ
 * in the key table they pass, so a new field must be added to the record, both converters and both
 * JSON helpers.
 */
#include "app/content/accounts/provider_account.h"

#include "app/core/errors.h"
#include "app/core/uri.h"

namespace tavelin {
namespace {

// The keys whose spelling differs between the two forms. The remaining keys are the same in both
// and are written out in readFields and writeFields.
struct AccountKeys {
    std::string_view sourceType;
    std::string_view createdAt;
    std::string_view lastUsedAt;
};

constexpr AccountKeys kCachedKeys{"sourceType", "createdAt", "lastUsedAt"};
constexpr AccountKeys kRemoteKeys{"source_type", "created_at", "last_used_at"};

Instant requireInstant(const json::object& object, std::string_view key)
{
    const QString text = requireJsonText(object, key);
    const auto parsed = Instant::parseIso8601(text);
    if (!parsed) {
        throw AppError(QStringLiteral("Invalid date-time \"") + text + u'"');
    }
    return *parsed;
}

// Missing text gives an empty result, but text that is present and does not parse still throws, so
// a damaged date is not mistaken for an account that was never used.
std::optional<Instant> optionalInstant(const json::object& object, std::string_view key)
{
    const auto text = optionalJsonText(object, key);
    if (!text) return std::nullopt;
    const auto parsed = Instant::parseIso8601(*text);
    if (!parsed) {
        throw AppError(QStringLiteral("Invalid date-time \"") + *text + u'"');
    }
    return parsed;
}

AccountRecordFields readFields(const json::object& object, const AccountKeys& keys)
{
    AccountRecordFields f;
    f.id = requireJsonText(object, "id");
    f.name = requireJsonText(object, "name");
    f.username = requireJsonText(object, "username");
    f.password = requireJsonText(object, "password");
    f.url = requireJsonText(object, "url");
    // Unlike the fields above, a missing or non-text source type does not throw here: it is passed
    // on as an empty optional and accountSourceTypeFromName decides.
    const json::value* type = object.if_contains(keys.sourceType);
    f.sourceType = accountSourceTypeFromName(type && type->is_string() ? std::optional<QString>(fromJsonString(type->get_string())) : std::nullopt);
    f.createdAt = requireInstant(object, keys.createdAt);
    f.lastUsedAt = optionalInstant(object, keys.lastUsedAt);
    return f;
}

json::object writeFields(const AccountRecordFields& f, const AccountKeys& keys)
{
    json::object o;
    o["id"] = toJsonString(f.id);
    o["name"] = toJsonString(f.name);
    o["username"] = toJsonString(f.username);
    o["password"] = toJsonString(f.password);
    o["url"] = toJsonString(f.url);
    o[keys.sourceType] = toJsonString(accountSourceTypeName(f.sourceType));
    o[keys.createdAt] = toJsonString(f.createdAt.toIso8601());
    if (f.lastUsedAt) {
        o[keys.lastUsedAt] = toJsonString(f.lastUsedAt->toIso8601());
    } else {
        // Written as an explicit null, so the key is present in the object even for an account
        // without a last-used time.
        o[keys.lastUsedAt] = nullptr;
    }
    return o;
}

AccountRecordFields fieldsOf(const ProviderAccount& a)
{
    // Positional initialisation: the order must follow the declaration in AccountRecordFields,
    // where the source type comes last, after both times. Swapping two of the text fields would
    // still compile.
    return {a.id(), a.name(), a.endpoint().username(), a.endpoint().password(), a.endpoint().url(), a.createdAt(), a.lastUsedAt(),
        a.endpoint().sourceType()};
}

ProviderAccount accountOf(const AccountRecordFields& f)
{
    return ProviderAccount(f.id, f.name, ProviderEndpoint(f.username, f.password, f.url, f.sourceType), f.createdAt, f.lastUsedAt);
}

} // namespace

ProviderAccount::ProviderAccount(QString id, QString name, ProviderEndpoint endpoint, Instant createdAt, std::optional<Instant> lastUsedAt)
    : id_(std::move(id)), name_(std::move(name)), endpoint_(std::move(endpoint)), createdAt_(createdAt), lastUsedAt_(lastUsedAt)
{
}

// Both overloads bind the record to its shared base, which holds all the data accountOf needs.
ProviderAccount ProviderAccount::fromRecord(const CachedAccount& record) { return accountOf(record); }
ProviderAccount ProviderAccount::fromRecord(const RemoteAccountRow& record) { return accountOf(record); }

ProviderAccount ProviderAccount::copyWith(std::optional<QString> name, std::optional<ProviderEndpoint> endpoint, std::optional<Instant> lastUsedAt) const
{
    return ProviderAccount(id_, name ? std::move(*name) : name_, endpoint ? std::move(*endpoint) : endpoint_, createdAt_,
        lastUsedAt ? lastUsedAt : lastUsedAt_);
}

CachedAccount CachedAccount::fromAccount(const ProviderAccount& account) { return CachedAccount{fieldsOf(account)}; }
CachedAccount CachedAccount::fromJson(const json::object& object) { return CachedAccount{readFields(object, kCachedKeys)}; }
json::object CachedAccount::toJson() const { return writeFields(*this, kCachedKeys); }

CachedAccount CachedAccount::withLastUsed(Instant time) const
{
    CachedAccount copy = *this;
    copy.lastUsedAt = time;
    return copy;
}

RemoteAccountRow RemoteAccountRow::fromAccount(const ProviderAccount& account) { return RemoteAccountRow{fieldsOf(account)}; }
RemoteAccountRow RemoteAccountRow::fromJson(const json::object& object) { return RemoteAccountRow{readFields(object, kRemoteKeys)}; }
json::object RemoteAccountRow::toJson() const { return writeFields(*this, kRemoteKeys); }

QString defaultAccountName(const QString& url)
{
    // Text that does not parse, or parses without a host, such as a bare word, is returned
    // unchanged.
    const auto uri = parseUriSafely(url);
    if (uri && !uri->host().isEmpty()) {
        return uri->host();
    }
    return url;
}

} // namespace tavelin
