#include "app/providers/guide/xmltv_time.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tavelin {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

int daysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

bool isOffset(std::string_view rest);

struct ZoneName {
    std::string_view name;
    int minutes;
};

// Abbreviations that name one offset only; ambiguous ones (IST, CST, AST,
// GST …) are left out and read as UTC like any other unknown name.
constexpr std::array<ZoneName, 37> kZones{{
    {"UTC", 0}, {"UT", 0}, {"GMT", 0}, {"Z", 0}, {"WET", 0}, {"WEST", 60}, {"BST", 60}, {"CET", 60}, {"CEST", 120},
    {"MET", 60}, {"MEST", 120}, {"EET", 120}, {"EEST", 180}, {"MSK", 180}, {"TRT", 180}, {"PKT", 300},
    {"ICT", 420}, {"WIB", 420}, {"HKT", 480}, {"SGT", 480}, {"AWST", 480}, {"JST", 540}, {"KST", 540}, {"ACST", 570},
    {"ACDT", 630}, {"AEST", 600}, {"AEDT", 660}, {"NZST", 720}, {"NZDT", 780}, {"EST", -300}, {"EDT", -240},
    {"MST", -420}, {"MDT", -360}, {"PST", -480}, {"PDT", -420}, {"AKST", -540}, {"HST", -600},
}};

// The offset east of UTC in minutes: 0 for none or an unknown zone.
int zoneOffsetMinutes(std::string_view rest)
{
    if (isOffset(rest)) {
        const int minutes = twoDigits(rest.data() + 1) * 60 + twoDigits(rest.data() + 3);
        return rest[0] == '-' ? -minutes : minutes;
    }
    if (rest.empty() || rest.size() > 4) return 0;
    char upper[4];
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const std::string_view name(upper, rest.size());
    for (const ZoneName& zone : kZones) {
        if (zone.name == name) return zone.minutes;
    }
    return 0;
}

bool isOffset(std::string_view rest)
{
    return rest.size() == 5 && (rest[0] == '+' || rest[0] == '-') && isDigit(rest[1]) && isDigit(rest[2]) && isDigit(rest[3]) && isDigit(rest[4]);
}

// Nothing, a numeric offset or a zone name (letters only).
bool isZone(std::string_view rest)
{
    if (rest.empty() || isOffset(rest)) return true;
    for (char c : rest) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

} // namespace

std::optional<Instant> parseXmltvTime(QByteArrayView text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;

    const char* digitsEnd = begin;
    while (digitsEnd < end && isDigit(*digitsEnd)) ++digitsEnd;
    const std::ptrdiff_t digits = digitsEnd - begin;
    // Fourteen digits or more: the date and time are the first fourteen and
    // whatever follows is the zone part (so "…00000" reads as UTC).
    const std::ptrdiff_t used = digits >= 14 ? 14 : digits;
    if (used < 4 || used % 2 != 0) return std::nullopt;

    const int year = twoDigits(begin) * 100 + twoDigits(begin + 2);
    const int month = used >= 6 ? twoDigits(begin + 4) : 1;
    const int day = used >= 8 ? twoDigits(begin + 6) : 1;
    const int hour = used >= 10 ? twoDigits(begin + 8) : 0;
    const int minute = used >= 12 ? twoDigits(begin + 10) : 0;
    const int second = used >= 14 ? twoDigits(begin + 12) : 0;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }

    const char* restBegin = begin + used;
    while (restBegin < end && isBlank(*restBegin)) ++restBegin;
    const std::string_view rest(restBegin, static_cast<std::size_t>(end - restBegin));
    // A shortened form is only taken with a zone after it (or nothing), so
    // that other date texts ("2024-01-15") are not read as a bare year.
    if (used < 14 && !isZone(rest)) return std::nullopt;

    const std::int64_t seconds = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
        minute * 60 + second - static_cast<std::int64_t>(zoneOffsetMinutes(rest)) * 60;
    return Instant::fromMicrosecondsSinceEpoch(seconds * 1000000, true);
}

} // namespace tavelin
