#pragma once

#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/core/service_locator.h"
#include "platform/boxes/box_value.h"

#include <concepts>
#include <cstdint>
#include <memory>

namespace tavelin {

// Whole numbers, real numbers, truth values and texts are kept in a box as
// they are; every other record as the JSON text of its toJson() form, rebuilt
// on reading through the reader registered in the ServiceLocator as a factory
// that takes the decoded json::object.
template <class T>
concept PlainStoredValue = std::same_as<T, std::int64_t> || std::same_as<T, double> || std::same_as<T, bool> || std::same_as<T, QString>;

template <class T>
concept JsonRecord = requires(const T& record) {
    { record.toJson() } -> std::convertible_to<json::object>;
};

template <class T>
BoxValue toStoredValue(const T& value)
{
    if constexpr (PlainStoredValue<T>) {
        return BoxValue(value);
    } else {
        static_assert(JsonRecord<T>, "a stored record needs toJson()");
        return BoxValue(QString::fromUtf8(serializeJson(json::value(value.toJson()))));
    }
}

// Throws AppError when the stored value is of another kind, is not JSON, or
// the reader cannot build the record.
template <class T>
T fromStoredValue(const BoxValue& stored, ServiceLocator& locator)
{
    if constexpr (PlainStoredValue<T>) {
        if (const T* value = std::get_if<T>(&stored)) return *value;
        throw AppError(QStringLiteral("Stored value is not of the expected kind"));
    } else {
        const QString* text = std::get_if<QString>(&stored);
        if (!text) {
            throw AppError(QStringLiteral("Stored ") + typeNameOf<T>() + QStringLiteral(" is not a JSON text"));
        }
        const json::value decoded = parseJson(text->toUtf8());
        if (!decoded.is_object()) {
            throw AppError(QStringLiteral("Stored ") + typeNameOf<T>() + QStringLiteral(" is not a JSON object"));
        }
        return *locator.get<T>(decoded.as_object());
    }
}

// Registers the record's own fromJson as its reader.
template <class T>
void registerRecordReader(ServiceLocator& locator)
{
    locator.registerFactoryWithParam<T, json::object>([](json::object object) { return std::make_shared<T>(T::fromJson(object)); });
}

} // namespace tavelin
