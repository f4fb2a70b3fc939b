#pragma once

#include "app/core/json.h"

#include <QVariant>

namespace tavelin {

// A parameter value as JSON: truth values, numbers and texts keep their kind,
// a missing value is null and anything else is written as its text. Texts are
// redacted on the way.
json::value telemetryJsonValue(const QVariant& value);

// Redacts a text and cuts it to at most maxLength characters.
QString telemetryText(const QString& text, qsizetype maxLength);

} // namespace tavelin
