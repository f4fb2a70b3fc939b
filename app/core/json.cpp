/*
 * Turns JSON values into text and reads typed members out of JSON objects. Parse errors and
 * members of the wrong kind surface as AppError, while the optional readers treat a missing member
 * and a null alike as no value. Reals get a layout of their own, so that a whole real such as 5.0
 * doesn't read like the integer 5.
 */
#include "app/core/json.h"

#include "app/core/errors.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tavelin {

QString formatJsonReal(double value)
{
    // NaN and the infinities must leave here: their to_chars text has no exponent for the code
    // below to split off.
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits and the decimal exponent, then our own layout.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // to_chars writes no terminating zero, so the end comes from written.ptr.
    const std::string scientific(buffer, written.ptr);
    const std::size_t e = scientific.find('e');
    std::string mantissa = scientific.substr(0, e);
    const int exponent = std::stoi(scientific.substr(e + 1));
    const bool negative = mantissa.front() == '-';
    if (negative) mantissa.erase(0, 1);
    // From here the number is its bare digits plus an exponent that places the point after the
    // first one: 12.5 is "125" with exponent 1.
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits += c;
    }

    std::string out;
    // 1e20 is still written out in full and 1e21 becomes "1e+21"; at the small end 1e-6 gives
    // "0.000001" and 1e-7 stays "1e-7".
    if (exponent >= 21 || exponent < -6) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += '.' + digits.substr(1);
        out += 'e';
        out += exponent >= 0 ? '+' : '-';
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        // For 0.05 the digits are "5" and the exponent -2, so one zero goes between the point and
        // the digits.
        out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        // Digits before the point. 1500 has digits "15" and exponent 3, so whole is 4 and two
        // zeros are filled in: "1500.0". For 12.5 whole is 2, which splits "125" into "12.5".
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out = digits + std::string(whole - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, whole) + '.' + digits.substr(whole);
        }
    }
    if (negative) out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

// An empty JSON string gives an empty text, not none, so callers can tell it from null.
std::optional<QString> jsonScalarText(const json::value& value)
{
    switch (value.kind()) {
    case json::kind::string:
        return fromJsonString(value.get_string());
    case json::kind::int64:
        return QString::number(value.get_int64());
    case json::kind::uint64:
        return QString::number(value.get_uint64());
    case json::kind::double_:
        return formatJsonReal(value.get_double());
    case json::kind::bool_:
        return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

json::value parseJson(QByteArrayView text)
{
    // The overload with an error code reports bad syntax without throwing, which lets the failure
    // be rethrown as AppError.
    boost::system::error_code error;
    json::value value = json::parse(json::string_view(text.data(), static_cast<std::size_t>(text.size())), error);
    if (error) {
        throw AppError(QString::fromStdString(error.message()));
    }
    return value;
}

QString requireJsonText(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(key);
    // Null counts as invalid here, unlike in the optional readers; an empty string is accepted.
    if (!value || !value->is_string()) {
        throw AppError(QStringLiteral("Missing or invalid text field \"") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + u'"');
    }
    return fromJsonString(value->get_string());
}

std::optional<QString> optionalJsonText(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(key);
    // Null has to be sorted out before the kind check, which would otherwise throw for it.
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw AppError(QStringLiteral("Invalid text field \"") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + u'"');
    }
    return fromJsonString(value->get_string());
}

// None stays distinct from false. There is no conversion: 1 or "true" throws.
std::optional<bool> optionalJsonBool(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(key);
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_bool()) {
        throw AppError(QStringLiteral("Invalid truth value field \"") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + u'"');
    }
    return value->get_bool();
}

std::optional<double> optionalJsonNumber(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(key);
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_number()) {
        throw AppError(QStringLiteral("Invalid number field \"") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + u'"');
    }
    // Integers are converted too; beyond 2^53 they may be rounded to the nearest double.
    return value->to_number<double>();
}

} // namespace tavelin
