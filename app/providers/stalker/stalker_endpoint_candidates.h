#pragma once

#include <QString>
#include <QStringList>

namespace tavelin {

// The portal script addresses to try for a portal URL as the user typed it,
// in order and without repeats (at most 12). A URL with a blank, without a
// host, or with a single-word host other than localhost gives none.
QStringList stalkerEndpointCandidates(const QString& portalUrl);

} // namespace tavelin
