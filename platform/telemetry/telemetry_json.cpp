/*
 * Turns telemetry values and texts into the form in which they are written, with texts redacted in
 * both functions.
 */
#include "platform/telemetry/telemetry_json.h"

#include "app/core/redaction.h"

namespace tavelin {

json::value telemetryJsonValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return nullptr;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return value.toLongLong();
    // Kept apart from the signed types, as values above 9223372036854775807 would not fit there.
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return toJsonString(redactSensitiveText(value.toString()));
    }
}

QString telemetryText(const QString& text, qsizetype maxLength)
{
    // Redacted before cutting, since a secret cut in two might no longer be recognised. The limit
    // counts the redacted text.
    QString out = redactSensitiveText(text);
    if (out.size() > maxLength) {
        out.truncate(maxLength);
    }
    return out;
}

} // namespace tavelin
