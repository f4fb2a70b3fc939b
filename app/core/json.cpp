#include "app/core/json.h"

#include "app/core/errors.h"

namespace tavelin {

json::value parseJson(QByteArrayView text)
{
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
    if (!value || !value->is_string()) {
        throw AppError(QStringLiteral("Missing or invalid text field \"") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + u'"');
    }
    return fromJsonString(value->get_string());
}

std::optional<QString> optionalJsonText(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(key);
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw AppError(QStringLiteral("Invalid text field \"") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + u'"');
    }
    return fromJsonString(value->get_string());
}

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
    return value->to_number<double>();
}

} // namespace tavelin
