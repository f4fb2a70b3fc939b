#pragma once

#include <QString>

namespace tavelin {

// Where a panel answers: scheme, host and port of its address, the port
// always written ("http://panel.example:80").
struct ServerOrigin {
    QString scheme;
    QString host;
    QString port;

    // Scheme and host as the URL gives them (lower case; an IPv6 literal in
    // brackets), the URL's own port or the scheme's default (443 for https,
    // 80 otherwise). Path, query and fragment are dropped. Raises AppError
    // for a text that is no URL with a host.
    static ServerOrigin fromUrl(const QString& url);
    QString toString() const { return scheme + QStringLiteral("://") + host + u':' + port; }

    bool operator==(const ServerOrigin&) const = default;
};

} // namespace tavelin
