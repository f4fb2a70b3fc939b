/*
 * Decides from a programme's times whether it is on air, upcoming, partly played or still worth
 * caching. Each function is given now and reads no clock, so a caller can use one instant for
 * several questions and get answers that agree.
 */
#include "app/catalog/guide/programme_timing.h"

#include <algorithm>

namespace tavelin {
namespace {

constexpr std::int64_t kDayMicros = 24LL * 3600 * 1000000;

} // namespace

bool isProgrammeRunning(const EpgProgram& programme, const Instant& now)
{
    // The end is exclusive: a programme from 20:00 to 21:00 runs at 20:00 but not at 21:00, when
    // the one after it takes over.
    return programme.startTime && programme.endTime && !programme.startTime->isAfter(now) && programme.endTime->isAfter(now);
}

QList<EpgProgram> upcomingProgrammes(const QList<EpgProgram>& programmes, const Instant& now)
{
    const Instant horizon = now.addMicroseconds(kDayMicros);
    QList<EpgProgram> upcoming;
    for (const EpgProgram& programme : programmes) {
        if (!programme.startTime) continue;
        // A programme without an end time can still come in here if it starts at now or later. A
        // start exactly 24 hours ahead is left out.
        const bool startsSoon = !programme.startTime->isBefore(now) && programme.startTime->isBefore(horizon);
        if (isProgrammeRunning(programme, now) || startsSoon) upcoming.append(programme);
    }
    std::stable_sort(upcoming.begin(), upcoming.end(), [](const EpgProgram& a, const EpgProgram& b) { return a.startTime->isBefore(*b.startTime); });
    return upcoming;
}

std::optional<double> programmeProgress(const EpgProgram& programme, const Instant& now)
{
    if (!isProgrammeRunning(programme, now)) return std::nullopt;
    // Whole seconds make a programme shorter than one second 0 long, which the next line catches
    // before the division. With 450 of 1800 seconds gone the result is 0.25.
    const std::int64_t duration = programme.endTime->microsecondsSince(*programme.startTime) / 1000000;
    if (duration <= 0) return std::nullopt;
    const std::int64_t elapsed = now.microsecondsSince(*programme.startTime) / 1000000;
    return std::clamp(static_cast<double>(elapsed) / static_cast<double>(duration), 0.0, 1.0);
}

bool hasUsableProgramme(const QList<EpgProgram>& programmes, const Instant& now)
{
    for (const EpgProgram& programme : programmes) {
        std::optional<Instant> end = programme.endTime;
        // A start at 20:00 without an end counts as usable until just before 20:30.
        if (!end && programme.startTime) end = programme.startTime->addMicroseconds(kAssumedProgrammeMicros);
        if (end && end->isAfter(now)) return true;
    }
    return false;
}

bool isCachedEpgValid(const CachedEpgData& entry, const Instant& now)
{
    const QList<EpgProgram>& programmes = entry.epgData.programs;
    if (!programmes.isEmpty()) {
        const std::optional<Instant>& end = programmes.first().endTime;
        return end && !end->isBefore(now);
    }
    return now.microsecondsSince(entry.cachedAt) < kEmptyGuideValidMicros;
}

} // namespace tavelin
