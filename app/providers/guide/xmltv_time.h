#pragma once

#include "app/core/instant.h"

#include <QByteArrayView>

#include <optional>

namespace tavelin {

// Reads an XMLTV time: "YYYYMMDDhhmmss" or one of its leading parts
// ("YYYYMMDDhhmm", "YYYYMMDDhh", "YYYYMMDD", "YYYYMM", "YYYY"; the fields
// left out are the first month, day, hour, minute, second), optionally
// followed by a zone: "+hhmm" or "-hhmm", or a common zone abbreviation
// ("BST", "CET", "EST" …). Without a zone, or with one the table does not
// know, the time is UTC. An odd number of digits, a field out of range or
// no digits give none. Takes the attribute's bytes (ASCII as guides write
// them) and allocates nothing: a guide holds hundreds of thousands of times.
std::optional<Instant> parseXmltvTime(QByteArrayView text);

} // namespace tavelin
