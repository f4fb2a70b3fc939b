#pragma once

#include <QString>

#include <optional>

namespace tavelin {

// The three content kinds. Their wire texts are written into user-list rows,
// user-list keys and analytics parameters.
enum class StreamType { movie, series, live };

QString wireText(StreamType type);
// The kind whose wire text equals `value` exactly; anything else is a movie.
StreamType streamTypeFromValue(const std::optional<QString>& value);

// The same three kinds as they name catalogue boxes and cached categories.
// They have no wire text; their names are the box suffixes.
enum class CategoryType { movie, series, live };

QString categoryTypeName(CategoryType type);

} // namespace tavelin
