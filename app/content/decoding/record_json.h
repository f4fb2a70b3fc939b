#pragma once

#include "app/core/instant.h"
#include "app/core/json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelin::recordjson {

// Lenient readers of the records' stored JSON forms. A missing key or null
// gives the fallback (or none); a value of the wrong kind is read as well as
// it can be and otherwise gives the fallback. Stored forms never fail.

// A text; a number or bool gives its text form, a list or object its JSON
// text; null gives none.
std::optional<QString> valueText(const json::value& value);
std::optional<QString> optionalText(const json::object& object, std::string_view key);
QString text(const json::object& object, std::string_view key, const QString& fallback = QString());
// text(object, key), given as `same` itself when the texts stored under `key`
// and `sameKey` are equal and `same` was read from `sameKey`: a list's one
// picture stands for all of a record's pictures, and is then kept once.
QString textSharedWith(const json::object& object, std::string_view key, std::string_view sameKey, const QString& same);
// A number truncated toward zero, or a text holding a decimal integer.
std::optional<std::int64_t> optionalInteger(const json::object& object, std::string_view key);
// A number, or a text holding a decimal number; else 0.
double real(const json::object& object, std::string_view key);
// Milliseconds since the epoch as a number or a text holding an integer.
std::optional<Instant> optionalTime(const json::object& object, std::string_view key);
Instant time(const json::object& object, std::string_view key);

// Writer helpers: none becomes null; times are whole milliseconds.
json::value textOrNull(const std::optional<QString>& value);
json::value integerOrNull(const std::optional<std::int64_t>& value);
json::value timeValue(const Instant& value);
json::value timeOrNull(const std::optional<Instant>& value);
json::value boolOrNull(const std::optional<bool>& value);
json::value realOrNull(const std::optional<double>& value);
json::value textListOrNull(const std::optional<QStringList>& value);
// A time as ISO-8601 text, for the key maps of provider rows.
json::value isoTimeOrNull(const std::optional<Instant>& value);

} // namespace tavelin::recordjson
