#pragma once

#include "app/core/instant.h"
#include "app/providers/lineinfo/server_info.h"

#include <QString>

namespace tavelin {

class Translator;

// The address a card shows: the host, with ":" and the port when the URL
// names one; the URL as stored when it names no host.
QString accountCardAddress(const QString& url);

// The line status under a panel account's card, in the interface language.
struct AccountPanelInfoLines {
    QString expiry;
    // Drawn in the error colour: the line is not active or has run out.
    bool expiryIsError = false;
    // Empty when the panel does not give both connection numbers.
    QString connections;

    bool operator==(const AccountPanelInfoLines&) const = default;
};

AccountPanelInfoLines accountPanelInfoLines(const ServerInfo& info, const Instant& now, const Translator& translator);

} // namespace tavelin
