#pragma once

#include <QString>

#include <cstdint>
#include <variant>

namespace tavelin {

// What one box entry holds: a whole number, a real number, a truth value or a
// text. Records are kept as the JSON text of their JSON form.
using BoxValue = std::variant<std::int64_t, double, bool, QString>;

} // namespace tavelin
