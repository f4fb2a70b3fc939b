#pragma once

#include "app/content/records/cached_epg_data.h"
#include "app/content/records/epg_data.h"
#include "app/core/instant.h"

#include <QList>

#include <cstdint>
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

// A programme without an end time is taken to last this long.
inline constexpr std::int64_t kAssumedProgrammeMicros = 30LL * 60 * 1000000;
// A cached guide without programmes is used this long before it is asked again.
inline constexpr std::int64_t kEmptyGuideValidMicros = 600000000LL;

// Some programme ends after now: its end time, or its start plus 30 minutes
// when it has none (a programme with neither never counts).
bool hasUsableProgramme(const QList<EpgProgram>& programmes, const Instant& now);
// A cached guide is used while its first programme has not ended (an end
// time equal to now still counts); a first programme without an end time
// makes it stale. A guide without programmes is used for 10 minutes.
bool isCachedEpgValid(const CachedEpgData& entry, const Instant& now);

} // namespace tavelin
