/*
 * Checks how Instant reads, writes and compares moments. An Instant carries microseconds since the
 * epoch together with a kind, UTC or local, and the kind decides how it is written and whether two
 * values are equal. Tests that deal with local time first fix the process's time zone through
 * ZoneGuard, so their results do not depend on the machine.
 */
#include "app/core/instant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace tavelin {
namespace {

// Runs the test body in a fixed local time zone, restoring the previous one.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone)
    {
        const char* old = std::getenv("TZ");
        // Copied now, because setenv may invalidate the pointer that getenv returned.
        if (old) previous_ = old;
        had_ = old != nullptr;
        setenv("TZ", zone, 1);
        // Makes the C library take over the changed variable. The zone holds for the whole
        // process, so guards must not overlap between threads.
        tzset();
    }
    ~ZoneGuard()
    {
        // An unset TZ must be unset again: an empty value would not mean the system's own zone.
        if (had_) setenv("TZ", previous_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string previous_;
    bool had_ = false;
};

TEST(InstantTest, WritesMillisecondsAndMicrosecondsOnlyWhenPresent)
{
    struct Case {
        Instant value;
        const char* text;
    };
    // The fraction has three digits, or six when the microseconds need them: 120000 gives .120,
    // 123456 gives .123456. The last row lies one microsecond before the epoch, where the count is
    // negative.
    const Case cases[] = {
        {*Instant::fromUtcFields(2024, 3, 9, 7, 5, 3, 0), "2024-03-09T07:05:03.000Z"},
        {*Instant::fromUtcFields(2024, 3, 9, 7, 5, 3, 120000), "2024-03-09T07:05:03.120Z"},
        {*Instant::fromUtcFields(2024, 3, 9, 7, 5, 3, 123456), "2024-03-09T07:05:03.123456Z"},
        {*Instant::fromUtcFields(1969, 12, 31, 23, 59, 59, 999999), "1969-12-31T23:59:59.999999Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.toIso8601(), QString::fromLatin1(c.text));
        EXPECT_EQ(Instant::parseIso8601(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

TEST(InstantTest, ReadsZonesOffsetsAndLocalTimes)
{
    ZoneGuard zone("Europe/Istanbul"); // UTC+3 all year
    const Instant utcNoon = *Instant::fromUtcFields(2024, 6, 1, 12, 0, 0);
    struct Case {
        const char* text;
        std::optional<Instant> expected;
    };
    // Texts without a zone give a local Instant, so noon UTC has to be compared as toLocal().
    // Offsets are subtracted: 07:30 at -0430 is 12:00 UTC. A seventh fractional digit is dropped,
    // not rounded, and anything left after the zone makes the text unreadable.
    const Case cases[] = {
        {"2024-06-01T12:00:00Z", utcNoon},
        {"2024-06-01T12:00:00.000z", utcNoon},
        {"2024-06-01T14:00:00+02:00", utcNoon},
        {"2024-06-01T07:30:00-0430", utcNoon},
        {"2024-06-01 12:00:00+00", utcNoon},
        {"2024-06-01T15:00:00", utcNoon.toLocal()},
        {"2024-06-01", Instant::fromLocalFields(2024, 6, 1)},
        {"20240601T120000Z", utcNoon},
        {"2024-06-01T12:00:00.1234567Z", utcNoon.addMicroseconds(123456)},
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-06-01T12:00:00Zjunk", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Instant::parseIso8601(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
    EXPECT_EQ(utcNoon.toLocal().toIso8601(), QStringLiteral("2024-06-01T15:00:00.000"));
}

TEST(InstantTest, LocalTimesAcrossADaylightSavingChange)
{
    ZoneGuard zone("Europe/Berlin");
    // 2024-03-31 02:00 local does not exist; 01:59 is UTC+1 and 03:00 UTC+2.
    const auto before = Instant::fromLocalFields(2024, 3, 31, 1, 59, 0);
    // An hour and a minute later on the clock, yet just one minute after 01:59 in UTC.
    const auto after = Instant::fromLocalFields(2024, 3, 31, 3, 0, 0);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->toUtc().toIso8601(), QStringLiteral("2024-03-31T00:59:00.000Z"));
    EXPECT_EQ(after->toUtc().toIso8601(), QStringLiteral("2024-03-31T01:00:00.000Z"));
    EXPECT_EQ(after->toIso8601(), QStringLiteral("2024-03-31T03:00:00.000"));
    // The clocks went back that morning, so noon is UTC+1 again; the summer offset would give
    // 10:00.
    EXPECT_EQ(Instant::parseIso8601(QStringLiteral("2024-10-27T12:00:00"))->toUtc().toIso8601(), QStringLiteral("2024-10-27T11:00:00.000Z"));
}

TEST(InstantTest, EqualityKeepsTheKindOrderingOnlyTheMoment)
{
    const Instant utc = Instant::fromMicrosecondsSinceEpoch(1000);
    EXPECT_NE(utc, utc.toLocal());
    // Equality and ordering differ on purpose here: sorting treats the two as the same moment
    // although == does not.
    EXPECT_EQ(utc <=> utc.toLocal(), std::strong_ordering::equal);
    EXPECT_TRUE(utc.isBefore(utc.addMicroseconds(1)));
    // Rounds down, not towards zero: one microsecond before the epoch lies in millisecond -1, not
    // 0.
    EXPECT_EQ(Instant::fromMicrosecondsSinceEpoch(-1).millisecondsSinceEpoch(), -1);
}

} // namespace
} // namespace tavelin
