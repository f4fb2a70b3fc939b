/*
 * Reads typed values out of JSON objects and turns optional values back into JSON. Reading goes
 * through one lookup that treats a missing member and a null alike, then converts leniently, so
 * numbers may also arrive as text. Nothing is reported when a value cannot be read: the caller
 * gets none or a default. In the other direction an absent value is written as null, which the
 * readers take as absent again.
 */
#include "app/content/decoding/record_json.h"

#include "app/content/decoding/json_scalars.h"

#include <cmath>

namespace tavelin::recordjson {
namespace {

// Inclusive bound on either side of the epoch, equal to 100,000,000 days of 86,400,000
// milliseconds.
constexpr std::int64_t kEpochLimitMillis = 8640000000000000LL;

const json::value* present(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(json::string_view(key.data(), key.size()));
    return value && !value->is_null() ? value : nullptr;
}

// Doubles lose their fraction toward zero, so -2.7 gives -2; the range test must come before the
// cast, which is undefined for values that do not fit. Text is stricter: " 42 " gives 42 but "4.0"
// gives none. Booleans and unsigned values above the signed range give none too.
std::optional<std::int64_t> integerOf(const json::value& value)
{
    if (value.is_int64()) return value.get_int64();
    if (value.is_double() && fitsInt64(value.get_double())) return static_cast<std::int64_t>(std::trunc(value.get_double()));
    if (value.is_string()) return parseDecimalInteger(trimBlanks(asStdView(value.get_string())));
    return std::nullopt;
}

} // namespace

std::optional<QString> valueText(const json::value& value)
{
    if (value.is_null()) return std::nullopt;
    if (auto scalar = jsonScalarText(value)) return scalar;
    // Whatever has no scalar text is kept as its serialized JSON instead of being dropped.
    return QString::fromStdString(json::serialize(value));
}

std::optional<QString> optionalText(const json::object& object, std::string_view key)
{
    const json::value* value = present(object, key);
    return value ? valueText(*value) : std::nullopt;
}

QString text(const json::object& object, std::string_view key, const QString& fallback)
{
    return optionalText(object, key).value_or(fallback);
}

// `same` must be the text already read from `sameKey`; it is returned without being checked. When
// both members are equal strings, the result then shares that QString's storage instead of
// converting the characters again.
QString textSharedWith(const json::object& object, std::string_view key, std::string_view sameKey, const QString& same)
{
    const json::value* value = present(object, key);
    const json::value* other = present(object, sameKey);
    if (value && other && value->is_string() && other->is_string() && value->get_string() == other->get_string()) return same;
    return text(object, key);
}

std::optional<std::int64_t> optionalInteger(const json::object& object, std::string_view key)
{
    const json::value* value = present(object, key);
    return value ? integerOf(*value) : std::nullopt;
}

// Zero stands for missing, null, unreadable and a real 0 alike, so callers cannot tell them apart.
// Text may yield an infinity, as "1e999" does.
double real(const json::object& object, std::string_view key)
{
    const json::value* value = present(object, key);
    if (!value) return 0;
    if (value->is_number()) return value->to_number<double>();
    if (value->is_string()) return parseDecimalNumber(trimBlanks(asStdView(value->get_string()))).value_or(0);
    return 0;
}

// Takes whatever optionalInteger accepts as milliseconds, including digits in a string. A count
// outside the limit is treated as absent, not clamped.
std::optional<Instant> optionalTime(const json::object& object, std::string_view key)
{
    const std::optional<std::int64_t> millis = optionalInteger(object, key);
    if (!millis || *millis > kEpochLimitMillis || *millis < -kEpochLimitMillis) return std::nullopt;
    return Instant::fromMillisecondsSinceEpoch(*millis, true);
}

// An absent or out-of-range time becomes the epoch itself; use optionalTime where that difference
// matters.
Instant time(const json::object& object, std::string_view key)
{
    return optionalTime(object, key).value_or(Instant::fromMillisecondsSinceEpoch(0, true));
}

json::value textOrNull(const std::optional<QString>& value)
{
    return value ? json::value(toJsonString(*value)) : json::value(nullptr);
}

json::value integerOrNull(const std::optional<std::int64_t>& value)
{
    return value ? json::value(*value) : json::value(nullptr);
}

json::value timeValue(const Instant& value) { return json::value(value.millisecondsSinceEpoch()); }

json::value timeOrNull(const std::optional<Instant>& value)
{
    return value ? timeValue(*value) : json::value(nullptr);
}

json::value boolOrNull(const std::optional<bool>& value) { return value ? json::value(*value) : json::value(nullptr); }

json::value realOrNull(const std::optional<double>& value) { return value ? json::value(*value) : json::value(nullptr); }

// An empty list is written as [] and stays distinct from none, which is written as null.
json::value textListOrNull(const std::optional<QStringList>& value)
{
    if (!value) return nullptr;
    json::array list;
    for (const QString& entry : *value) list.push_back(toJsonString(entry));
    return list;
}

// Writes text where timeOrNull writes milliseconds. The two are not interchangeable: optionalTime
// reads text only as a whole number, so a date with separators gives none there.
json::value isoTimeOrNull(const std::optional<Instant>& value)
{
    return value ? json::value(toJsonString(value->toIso8601())) : json::value(nullptr);
}

} // namespace tavelin::recordjson
