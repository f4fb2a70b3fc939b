#pragma once

#include "app/catalog/records/epg_data.h"
#include "app/core/instant.h"

#include <QList>

#include <optional>

namespace tavelin {

// The programme is on air at now: it has both times, started at or before
// now and ends after it.
bool isProgrammeRunning(const EpgProgram& programme, const Instant& now);

// The programmes with a start time that run at now or start within the 24
// hours from now, earliest first.
QList<EpgProgram> upcomingProgrammes(const QList<EpgProgram>& programmes, const Instant& now);

// How far a running programme is, 0 to 1, in whole seconds; none when it is
// not running or has no positive duration.
std::optional<double> programmeProgress(const EpgProgram& programme, const Instant& now);

} // namespace tavelin
