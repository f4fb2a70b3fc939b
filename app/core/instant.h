#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace tavelin {

// A point in time with microsecond precision, as either a UTC or a local time
// (the kind decides how it is written: a UTC time ends in "Z", a local time
// has no zone). QDateTime keeps only milliseconds; backend rows and stored
// records carry microseconds.
class Instant {
public:
    Instant() = default;

    static Instant fromMicrosecondsSinceEpoch(std::int64_t micros, bool utc = true) { return Instant(micros, utc); }
    static Instant fromMillisecondsSinceEpoch(std::int64_t millis, bool utc = true) { return Instant(millis * 1000, utc); }
    // Seconds from outside (a provider's timestamps); none beyond the range a
    // date may lie in, 8.64e15 ms either side of the epoch, past which the
    // microseconds would not fit.
    static std::optional<Instant> fromCheckedSecondsSinceEpoch(std::int64_t seconds, bool utc = true);
    static Instant fromQDateTime(const QDateTime& value);
    // Local calendar fields; none when they name no valid time.
    static std::optional<Instant> fromLocalFields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micros = 0);
    static std::optional<Instant> fromUtcFields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micros = 0);

    // ISO-8601 extended text: date, "T", time with milliseconds and, when not
    // zero, microseconds; "Z" for a UTC time, no zone for a local one.
    QString toIso8601() const;
    // Reads ISO-8601 date and date-time texts. A text with "Z" or an offset
    // gives a UTC time; a text without a zone gives a local time.
    static std::optional<Instant> parseIso8601(QStringView text);

    std::int64_t microsecondsSinceEpoch() const { return micros_; }
    std::int64_t millisecondsSinceEpoch() const;
    bool isUtc() const { return utc_; }
    Instant toUtc() const { return Instant(micros_, true); }
    Instant toLocal() const { return Instant(micros_, false); }
    QDateTime toQDateTime() const;

    Instant addMicroseconds(std::int64_t micros) const { return Instant(micros_ + micros, utc_); }
    Instant addMilliseconds(std::int64_t millis) const { return Instant(micros_ + millis * 1000, utc_); }
    Instant addSeconds(std::int64_t seconds) const { return Instant(micros_ + seconds * 1000000, utc_); }
    // Microseconds from other to this.
    std::int64_t microsecondsSince(const Instant& other) const { return micros_ - other.micros_; }

    // Equal when the moment and the kind are equal; ordering looks at the moment only.
    bool operator==(const Instant& other) const = default;
    std::strong_ordering operator<=>(const Instant& other) const { return micros_ <=> other.micros_; }
    bool isBefore(const Instant& other) const { return micros_ < other.micros_; }
    bool isAfter(const Instant& other) const { return micros_ > other.micros_; }

private:
    Instant(std::int64_t micros, bool utc) : micros_(micros), utc_(utc) {}

    std::int64_t micros_ = 0;
    bool utc_ = true;
};

} // namespace tavelin
