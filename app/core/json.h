#pragma once

#include <QByteArray>
#include <QString>

#include <boost/json.hpp>

#include <optional>

namespace tavelin {

namespace json = boost::json;

inline json::string toJsonString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(json::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

inline QString fromJsonString(json::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QByteArray serializeJson(const json::value& value)
{
    const std::string text = json::serialize(value);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The text form of a JSON real: the shortest digits that read back as the
// same double, always with a fractional part for whole values ("5.0", "0.1"),
// in exponent form only for very large or very small magnitudes ("1e+21",
// "1e-7"). Keeps a real apart from an integer when it is shown as text.
QString formatJsonReal(double value);

// The text form of a JSON string, number or bool ("5", "5.0", "true"); none
// for null, lists and objects.
std::optional<QString> jsonScalarText(const json::value& value);

// Parses JSON text; throws AppError with the parser's message when it is not JSON.
json::value parseJson(QByteArrayView text);

// A required text member: throws AppError when missing or not text.
QString requireJsonText(const json::object& object, std::string_view key);
// An optional text member: none when missing or null; throws when another kind.
std::optional<QString> optionalJsonText(const json::object& object, std::string_view key);
// An optional truth value: none when missing or null; throws when another kind.
std::optional<bool> optionalJsonBool(const json::object& object, std::string_view key);
// An optional number, whole or real: none when missing or null; throws when another kind.
std::optional<double> optionalJsonNumber(const json::object& object, std::string_view key);

} // namespace tavelin
