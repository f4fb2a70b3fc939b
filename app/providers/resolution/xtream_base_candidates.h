#pragma once

#include <QString>
#include <QStringList>

namespace tavelin {

// The origins worth trying for a panel address as users type it: with or
// without scheme, with the wrong scheme, without the port, with a path.
// At most 14, in the order they are tried. A typed https address yields
// https origins only: the probe sends the password in the query, and a user
// who asked for https must not have it sent in clear.
QStringList xtreamBaseCandidates(const QString& typedUrl);

// A Stalker portal is recognised from its path ("/c/", "stalker_portal",
// "portal.php", "load.php").
bool looksLikePortalUrl(const QString& text);
// Six pairs of hexadecimal digits joined by ":".
bool isMacAddress(const QString& text);

} // namespace tavelin
