#pragma once

#include "app/content/accounts/account_source_type.h"

#include <QString>

#include <memory>

namespace tavelin {

// How to reach one provider. Immutable; its account key is computed at the
// first read and kept.
class ProviderEndpoint {
public:
    ProviderEndpoint() = default;
    ProviderEndpoint(QString username, QString password, QString url, AccountSourceType sourceType);

    const QString& username() const { return username_; }
    const QString& password() const { return password_; }
    const QString& url() const { return url_; }
    AccountSourceType sourceType() const { return sourceType_; }

    // The URL form that enters the key: M3U URLs trimmed and otherwise exact;
    // other URLs with scheme and host lower-cased, a default port dropped, one
    // trailing "/" removed and no user information, query or fragment.
    QString normalizedUrl() const;
    // Lower-case hexadecimal SHA-1 of "<type>|<normalised url>|<user name>":
    // the key of every per-account cache.
    const QString& accountKey() const;

    // Panel addresses (defined with the stream address rules): the server's
    // origin with its port always written, the credentials as two encoded
    // path segments, and the panel's XMLTV guide address. The origin raises
    // AppError for a URL that names no server.
    QString origin() const;
    QString credentialPath() const;
    QString xmltvUrl() const;

private:
    QString username_;
    QString password_;
    QString url_;
    AccountSourceType sourceType_ = AccountSourceType::xtream;
    mutable std::shared_ptr<const QString> accountKey_;
};

} // namespace tavelin
