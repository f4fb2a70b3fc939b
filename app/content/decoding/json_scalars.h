#pragma once

#include "app/core/json.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelin {

// Small text rules shared by the lenient reply readers and the cache readers.

inline std::string_view asStdView(json::string_view text) { return std::string_view(text.data(), text.size()); }

// Without leading and trailing blanks (space, tab, line breaks, form feed).
std::string_view trimBlanks(std::string_view text);
// An optional sign and decimal digits, within the signed 64-bit range.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);
// A decimal number: optional sign, digits with an optional fraction (or a
// fraction alone), optional exponent. Gives a finite or infinite double.
std::optional<double> parseDecimalNumber(std::string_view text);
// True when `value` truncated toward zero fits into a signed 64-bit integer.
bool fitsInt64(double value);

} // namespace tavelin
