/*
 * Converts between microseconds since the epoch, calendar fields, QDateTime and ISO-8601 text.
 * Both directions rest on one pair of integer day conversions, so a date is split and rebuilt by
 * the same calendar arithmetic. Local times take one more step: the system zone's offset is looked
 * up for a UTC moment and added when writing, subtracted when reading. The stored count is a UTC
 * moment for both kinds; the flag decides which wall time is shown and whether "Z" follows.
 */
#include "app/core/instant.h"

#include <QTimeZone>

namespace tavelin {
namespace {

// Rounds towards minus infinity, where plain division rounds towards zero. For -1 / 1000 the
// quotient 0 is lowered to -1, so moments before 1970 fall in the earlier millisecond or day and
// leave a remainder that isn't negative. b must not be zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before. 1970-01-01 gives year 1969, era 4, yoe 369, doy 306 and doe
    // 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    const std::int64_t era = floorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of daysFromCivil, through the same 400-year eras of 146097 days. Day 0 becomes
// 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, and so January 1, with the year raised from
// 1969 to 1970.
Civil civilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365; without that, days late in an era would land
    // in a later year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// Hour 24 passes, and the arithmetic in utcMicros carries it over: 24:00 becomes 00:00 of the next
// day.
bool validFields(int month, int day, int hour, int minute, int second, int micros)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 24 && minute >= 0
        && minute <= 59 && second >= 0 && second <= 59 && micros >= 0 && micros <= 999999;
}

std::int64_t utcMicros(std::int64_t y, int mo, int d, int h, int mi, int s, int us)
{
    const std::int64_t days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    return ((days * 24 + h) * 60 + mi) * 60 * 1000000LL + static_cast<std::int64_t>(s) * 1000000LL + us;
}

// Offset of local time from UTC at a UTC moment, in seconds.
int localOffsetAtUtc(std::int64_t micros)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(floorDiv(micros, 1000), QTimeZone::utc());
    return QTimeZone::systemTimeZone().offsetFromUtc(utc);
}

// Expects a value that isn't negative, since a minus sign would end up behind the zeros. A value
// wider than the width is kept whole.
QString pad(std::int64_t value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

std::int64_t Instant::millisecondsSinceEpoch() const { return floorDiv(micros_, 1000); }

// The limit keeps the multiplication in range: 8.64e12 seconds make 8.64e18 microseconds, below
// the 64-bit maximum of about 9.22e18.
std::optional<Instant> Instant::fromCheckedSecondsSinceEpoch(std::int64_t seconds, bool utc)
{
    constexpr std::int64_t kLimitSeconds = 8640000000000LL;
    if (seconds > kLimitSeconds || seconds < -kLimitSeconds) return std::nullopt;
    return Instant(seconds * 1000000, utc);
}

// QDateTime carries milliseconds, so the last three digits of the microseconds are zero here.
Instant Instant::fromQDateTime(const QDateTime& value)
{
    return Instant(value.toMSecsSinceEpoch() * 1000, value.timeSpec() == Qt::UTC || value.timeSpec() == Qt::OffsetFromUTC);
}

QDateTime Instant::toQDateTime() const
{
    // Digits below a millisecond are dropped by rounding down, so a trip through QDateTime and
    // back can lose up to 999 microseconds.
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), QTimeZone::utc());
    return utc_ ? utc : utc.toLocalTime();
}

std::optional<Instant> Instant::fromUtcFields(int year, int month, int day, int hour, int minute, int second, int micros)
{
    if (!validFields(month, day, hour, minute, second, micros)) return std::nullopt;
    return Instant(utcMicros(year, month, day, hour, minute, second, micros), true);
}

std::optional<Instant> Instant::fromLocalFields(int year, int month, int day, int hour, int minute, int second, int micros)
{
    if (!validFields(month, day, hour, minute, second, micros)) return std::nullopt;
    const std::int64_t wall = utcMicros(year, month, day, hour, minute, second, micros);
    // Find the UTC moment whose local wall time is `wall`: two rounds settle
    // the offset, also next to a daylight-saving change.
    std::int64_t guess = wall - static_cast<std::int64_t>(localOffsetAtUtc(wall)) * 1000000;
    // With a change from +1 to +2 hours at 01:00 UTC, wall time 01:30 first picks +2 and guesses
    // 23:30 of the day before. The offset there is +1, which gives the right 00:30 UTC.
    guess = wall - static_cast<std::int64_t>(localOffsetAtUtc(guess)) * 1000000;
    return Instant(guess, false);
}

QString Instant::toIso8601() const
{
    std::int64_t wall = micros_;
    if (!utc_) {
        // Shifting the count by the offset lets the UTC day arithmetic below yield local fields.
        wall += static_cast<std::int64_t>(localOffsetAtUtc(micros_)) * 1000000;
    }
    // Rounding down keeps rest between 0 and one day less a microsecond, also before 1970, so the
    // time fields can't turn negative.
    const std::int64_t days = floorDiv(wall, 86400LL * 1000000);
    std::int64_t rest = wall - days * 86400LL * 1000000;
    const Civil date = civilFromDays(days);
    const int hour = static_cast<int>(rest / 3600000000LL);
    rest %= 3600000000LL;
    const int minute = static_cast<int>(rest / 60000000LL);
    rest %= 60000000LL;
    const int second = static_cast<int>(rest / 1000000LL);
    const int micros = static_cast<int>(rest % 1000000LL);

    QString year;
    if (date.year >= 0 && date.year <= 9999) {
        year = pad(date.year, 4);
    } else {
        // Years outside 0 to 9999 get a sign and six digits, a form parseIso8601 reads back: -44
        // becomes "-000044", 12345 becomes "+012345".
        year = (date.year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(date.year < 0 ? -date.year : date.year, 6);
    }
    QString out = year + u'-' + pad(date.month, 2) + u'-' + pad(date.day, 2) + u'T' + pad(hour, 2) + u':' + pad(minute, 2)
        + u':' + pad(second, 2) + u'.' + pad(micros / 1000, 3);
    // 123456 microseconds are written ".123456", and 123000 just ".123".
    if (micros % 1000 != 0) {
        out += pad(micros % 1000, 3);
    }
    if (utc_) {
        out += u'Z';
    }
    return out;
}

std::optional<Instant> Instant::parseIso8601(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Reads exactly count ASCII digits and moves i past them. On failure i stays where it was,
    // though value may already have changed.
    auto digits = [&](int count, int& value) {
        if (i + count > n) return false;
        value = 0;
        for (int k = 0; k < count; ++k) {
            const QChar c = text[i + k];
            if (c < u'0' || c > u'9') return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        i += count;
        return true;
    };
    auto peek = [&](char16_t c) { return i < n && text[i] == c; };

    // Year: four digits, or a sign and four to six digits.
    int sign = 1;
    std::int64_t year = 0;
    if (peek(u'+') || peek(u'-')) {
        sign = peek(u'-') ? -1 : 1;
        ++i;
        const qsizetype start = i;
        while (i < n && text[i].isDigit() && i - start < 6) {
            year = year * 10 + (text[i].unicode() - u'0');
            ++i;
        }
        if (i - start < 4) return std::nullopt;
        year *= sign;
    } else {
        int y = 0;
        if (!digits(4, y)) return std::nullopt;
        year = y;
    }
    int month = 0, day = 0;
    // The character after the year picks the form: "2024-01-05" must then have its second "-" as
    // well, while "20240105" has none.
    const bool extended = peek(u'-');
    if (extended) ++i;
    if (!digits(2, month)) return std::nullopt;
    if (extended) {
        if (!peek(u'-')) return std::nullopt;
        ++i;
    }
    if (!digits(2, day)) return std::nullopt;

    int hour = 0, minute = 0, second = 0, micros = 0;
    bool hasZone = false;
    int offsetSeconds = 0;
    // A text that ends after the date keeps the zeros above and means local midnight.
    if (i < n) {
        if (!(peek(u'T') || peek(u't') || peek(u' '))) return std::nullopt;
        ++i;
        if (!digits(2, hour)) return std::nullopt;
        // Colons are optional, and so are minutes and seconds: "T12", "T1230" and "T12:30" are all
        // read.
        if (peek(u':')) ++i;
        if (i < n && text[i].isDigit()) {
            if (!digits(2, minute)) return std::nullopt;
            if (peek(u':')) ++i;
            if (i < n && text[i].isDigit()) {
                if (!digits(2, second)) return std::nullopt;
                if (peek(u'.') || peek(u',')) {
                    ++i;
                    const qsizetype start = i;
                    int scale = 100000;
                    while (i < n && text[i].isDigit()) {
                        // Digits past the sixth are read but not counted, so ".1234567" gives
                        // 123456 microseconds: cut off, not rounded. ".5" gives 500000.
                        if (scale > 0) {
                            micros += (text[i].unicode() - u'0') * scale;
                            scale /= 10;
                        }
                        ++i;
                    }
                    if (i == start) return std::nullopt;
                }
            }
        }
        if (peek(u'Z') || peek(u'z')) {
            hasZone = true;
            ++i;
        } else if (peek(u'+') || peek(u'-')) {
            const int zsign = peek(u'-') ? -1 : 1;
            ++i;
            int oh = 0, om = 0;
            if (!digits(2, oh)) return std::nullopt;
            if (peek(u':')) ++i;
            // Offset minutes may be left out: "+02", "+0230" and "+02:30" are accepted.
            if (i < n && !digits(2, om)) return std::nullopt;
            hasZone = true;
            offsetSeconds = zsign * (oh * 3600 + om * 60);
        }
        // Anything left over makes the whole text invalid, rather than being ignored.
        if (i != n) return std::nullopt;
    }
    if (!validFields(month, day, hour, minute, second, micros)) return std::nullopt;
    if (hasZone) {
        const std::int64_t wall = utcMicros(year, month, day, hour, minute, second, micros);
        // Local time is ahead of UTC by a positive offset, hence the subtraction: 12:00+02:00 is
        // stored as 10:00 UTC. The offset itself is not kept.
        return Instant(wall - static_cast<std::int64_t>(offsetSeconds) * 1000000, true);
    }
    return fromLocalFields(static_cast<int>(year), month, day, hour, minute, second, micros);
}

} // namespace tavelin
