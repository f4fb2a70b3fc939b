/*
 * Turns text into numbers under strict rules: the whole text must match the grammar, and a failure
 * gives none rather than a partial value. Blanks are not skipped by the two parsers, so callers
 * trim first with the function here. The range check lets a double be tested before it is cast to
 * a 64-bit integer.
 */
#include "app/content/decoding/json_scalars.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tavelin {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> parseDecimalInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (!isDigit(c)) return std::nullopt;
    }
    // Parse as the negative magnitude so that the lowest value fits too.
    std::int64_t value = 0;
    for (char c : text) {
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. With -922337203685477580
        // so far, digit 8 passes and gives INT64_MIN, while digit 9 makes the bound
        // -922337203685477579 and is refused.
        if (value < (INT64_MIN + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so 9223372036854775808 is accepted only
        // with a minus sign.
        if (value == INT64_MIN) return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<double> parseDecimalNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // The number is converted from after the sign because from_chars takes no leading "+"; the
    // sign is applied at the end.
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < n && isDigit(text[i])) { ++i; ++digits; }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) { ++i; ++digits; }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not. This scan
    // also keeps out "inf" and "nan", which from_chars would accept.
    if (digits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < n && isDigit(text[i])) { ++i; ++exponentDigits; }
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    double value = 0;
    const char* first = text.data() + start;
    const auto parsed = std::from_chars(first, text.data() + n, value);
    if (parsed.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow; tell them apart by the exponent's sign.
        const std::size_t e = text.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < n && text[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    } else if (parsed.ec != std::errc() || parsed.ptr != text.data() + n) {
        return std::nullopt;
    }
    return text.front() == '-' ? -value : value;
}

// NaN and infinities fail. The upper bound is exclusive because 2^63 is one more than INT64_MAX.
bool fitsInt64(double value)
{
    // 2^63 is exactly representable; every whole double below it in magnitude fits.
    return std::isfinite(value) && value >= -9223372036854775808.0 && value < 9223372036854775808.0;
}

} // namespace tavelin
