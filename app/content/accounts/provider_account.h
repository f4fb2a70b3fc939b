#pragma once

#include "app/content/accounts/provider_endpoint.h"
#include "app/core/instant.h"
#include "app/core/json.h"

#include <QString>

#include <optional>

namespace tavelin {

struct CachedAccount;
struct RemoteAccountRow;

// One provider account of the user: the unit that catalogue, guide, user
// lists and player work on. Immutable; changed copies come from copyWith.
class ProviderAccount {
public:
    ProviderAccount() = default;
    ProviderAccount(QString id, QString name, ProviderEndpoint endpoint, Instant createdAt, std::optional<Instant> lastUsedAt);

    static ProviderAccount fromRecord(const CachedAccount& record);
    static ProviderAccount fromRecord(const RemoteAccountRow& record);

    const QString& id() const { return id_; }
    const QString& name() const { return name_; }
    const ProviderEndpoint& endpoint() const { return endpoint_; }
    const Instant& createdAt() const { return createdAt_; }
    const std::optional<Instant>& lastUsedAt() const { return lastUsedAt_; }

    // An omitted field keeps its value; id and creation time always stay, and
    // a copy can never clear the last-used time.
    ProviderAccount copyWith(std::optional<QString> name = std::nullopt, std::optional<ProviderEndpoint> endpoint = std::nullopt,
        std::optional<Instant> lastUsedAt = std::nullopt) const;

    // The same account reaching the same provider: equal ids and equal
    // account keys (an edited address or user name makes another account).
    bool sameAs(const ProviderAccount& other) const { return id_ == other.id_ && endpoint_.accountKey() == other.endpoint_.accountKey(); }

private:
    QString id_;
    QString name_;
    ProviderEndpoint endpoint_;
    Instant createdAt_;
    std::optional<Instant> lastUsedAt_;
};

// The flat fields shared by the local and the backend form of an account.
struct AccountRecordFields {
    QString id;
    QString name;
    QString username;
    QString password;
    QString url;
    Instant createdAt;
    std::optional<Instant> lastUsedAt;
    AccountSourceType sourceType = AccountSourceType::xtream;

    bool operator==(const AccountRecordFields&) const = default;
};

// The form kept in the encrypted local store.
struct CachedAccount : AccountRecordFields {
    static CachedAccount fromAccount(const ProviderAccount& account);
    // Throws AppError when a required key is missing or not text, or a date does not parse.
    static CachedAccount fromJson(const json::object& object);
    json::object toJson() const;
    CachedAccount withLastUsed(Instant time) const;
};

// The form of a row of the backend table "accounts" (and of the guest
// profile's accounts).
struct RemoteAccountRow : AccountRecordFields {
    static RemoteAccountRow fromAccount(const ProviderAccount& account);
    static RemoteAccountRow fromJson(const json::object& object);
    json::object toJson() const;
};

// The name used when the user typed none: the URL's host, else the text itself.
QString defaultAccountName(const QString& url);

} // namespace tavelin
