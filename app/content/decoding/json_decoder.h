#pragma once

#include "app/core/instant.h"
#include "app/core/json.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavelin {

enum class ParseMode { lenient };
enum class BackgroundParsingMode { automatic };
enum class ParsePayloadType { json };

// Every decode runs with these values; the client decides from the threshold
// whether a reply is decoded on a background worker.
struct JsonDecodeOptions {
    ParseMode parseMode = ParseMode::lenient;
    BackgroundParsingMode backgroundMode = BackgroundParsingMode::automatic;
    std::int64_t backgroundThresholdBytes = 131072;
    // Carried with the options as the panels' replies are specified; nothing reads it.
    std::int64_t reservedBytes = 98304;
};

// Where a value sits in a reply ("$", "$[3].category_id"). Paths are built as
// a chain of links on the stack and only turned into text when a diagnostic
// is reported, so reading a clean row costs no string work. A link refers to
// its parent and to the key's characters: both must outlive it.
class JsonPath {
public:
    // The reply's root, one instance for the run, so that links may hang from it.
    static const JsonPath& root();
    JsonPath member(std::string_view key) const { return JsonPath(this, key, 0, Kind::member); }
    JsonPath index(std::size_t position) const { return JsonPath(this, {}, position, Kind::index); }
    QString toString() const;

private:
    enum class Kind { root, member, index };
    JsonPath() = default;
    JsonPath(const JsonPath* parent, std::string_view key, std::size_t position, Kind kind)
        : parent_(parent), key_(key), index_(position), kind_(kind) {}

    const JsonPath* parent_ = nullptr;
    std::string_view key_;
    std::size_t index_ = 0;
    Kind kind_ = Kind::root;
};

// One remark of a decode. The offending value is shared with the parsed
// reply (never copied), so many remarks on a large reply stay cheap.
class JsonDiagnostic {
public:
    JsonDiagnostic(QString code, QString path, std::shared_ptr<const json::value> value, QString message)
        : code_(std::move(code)), path_(std::move(path)), value_(std::move(value)), message_(std::move(message)) {}

    const QString& code() const { return code_; }
    const QString& path() const { return path_; }
    const json::value& value() const;
    const QString& message() const { return message_; }
    // "ParseWarning(code: …, jsonPath: …, rawValue: …, message: …)", the
    // value as JSON text, for logs.
    QString toString() const;

private:
    QString code_;
    QString path_;
    std::shared_ptr<const json::value> value_;
    QString message_;
};

// The options and the remarks of one decode; never shared between decodes.
// It keeps the first kMaxRemarks remarks and drops the rest: a reply of a
// million unreadable values must not cost a million remarks, and nothing
// reads past the first ones.
class JsonDecodeContext {
public:
    static constexpr qsizetype kMaxRemarks = 1000;

    // `document` owns the parsed reply that the readers walk; remarks then
    // point into it. Without one, reported values are copied.
    explicit JsonDecodeContext(JsonDecodeOptions options = {}, std::shared_ptr<const json::value> document = nullptr)
        : options_(options), document_(std::move(document)) {}

    const JsonDecodeOptions& options() const { return options_; }
    // `value` must belong to the context's document (when it has one).
    void report(QString code, const JsonPath& path, QString message, const json::value& value);
    void append(JsonDiagnostic diagnostic) { diagnostics_.append(std::move(diagnostic)); }
    const QList<JsonDiagnostic>& diagnostics() const { return diagnostics_; }
    QList<JsonDiagnostic> takeDiagnostics() { return std::exchange(diagnostics_, {}); }

private:
    JsonDecodeOptions options_;
    std::shared_ptr<const json::value> document_;
    QList<JsonDiagnostic> diagnostics_;
};

template <class T>
class JsonDecodeResult {
public:
    JsonDecodeResult(T value, QList<JsonDiagnostic> diagnostics) : value_(std::move(value)), diagnostics_(std::move(diagnostics)) {}

    const T& value() const& { return value_; }
    T&& value() && { return std::move(value_); }
    T takeValue() { return std::move(value_); }
    const QList<JsonDiagnostic>& diagnostics() const { return diagnostics_; }

private:
    T value_;
    QList<JsonDiagnostic> diagnostics_;
};

// One item of an object list and the position it had in the reply (a list
// index, or the place of the value in an object of objects).
struct JsonObjectItem {
    const json::object* object;
    std::size_t index;
};

// Value readers. JSON null gives none without a remark; everything that cannot
// be read gives none (an empty list, an empty object) and one remark.
std::optional<bool> readBool(const json::value& value, JsonDecodeContext& context, const JsonPath& path);
std::optional<std::int64_t> readInt(const json::value& value, JsonDecodeContext& context, const JsonPath& path);
std::optional<double> readDouble(const json::value& value, JsonDecodeContext& context, const JsonPath& path);
std::optional<QString> readString(const json::value& value, JsonDecodeContext& context, const JsonPath& path);
std::optional<Instant> readDateTime(const json::value& value, JsonDecodeContext& context, const JsonPath& path);
std::optional<QStringList> readStringList(const json::value& value, JsonDecodeContext& context, const JsonPath& path);
const json::object* readObject(const json::value& value, JsonDecodeContext& context, const JsonPath& path);
const json::object& readObjectOrEmpty(const json::value& value, JsonDecodeContext& context, const JsonPath& path);
std::vector<JsonObjectItem> readObjectList(const json::value& value, JsonDecodeContext& context, const JsonPath& path);

// Field readers: the member `key` of `object` (missing counts as null), read
// at the path parent "." key.
const json::value& jsonMember(const json::object& object, std::string_view key);
std::optional<bool> readBool(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent);
std::optional<std::int64_t> readInt(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent);
std::optional<double> readDouble(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent);
std::optional<QString> readString(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent);
std::optional<Instant> readDateTime(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent);
std::optional<QStringList> readStringList(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent);
const json::object* readObject(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent);
const json::object& readObjectOrEmpty(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent);
std::vector<JsonObjectItem> readObjectList(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent);

// The member "category_ids" of `object`, each item read as an int.
std::optional<QList<std::int64_t>> readCategoryIds(const json::object& object, JsonDecodeContext& context, const JsonPath& parent);
// The raw value of the first alias present with a non-null value, or null;
// every other present alias holding a different value is reported.
const json::value* readAliased(const json::object& object, std::initializer_list<std::string_view> keys, JsonDecodeContext& context,
    const JsonPath& parent);
// A member of the root object read as an object; an empty one (and a remark) when missing.
const json::object& readRequiredObject(const json::value& root, std::string_view key, JsonDecodeContext& context);

// The parsed payload, or null and the "invalid_json" remark when it is not JSON.
struct ParsedJsonDocument {
    std::shared_ptr<const json::value> root;
    std::optional<JsonDiagnostic> failure;
};
ParsedJsonDocument parseJsonDocument(QByteArrayView payload);

// The "invalid_json" remark of a payload that failed to parse with `error`.
JsonDiagnostic invalidJsonRemark(QByteArrayView payload, const boost::system::error_code& error);
// The "invalid_map" remark of readObjectList for an item that is no object.
void reportNotAnObject(JsonDecodeContext& context, const JsonPath& path, const json::value& item);

// Parses the UTF-8 payload (never copied into UTF-16) and runs
// `decoder(root, context)` on it. A payload that is not JSON is decoded as
// null, with one "invalid_json" remark. The decoder's readers must only be
// given values of the parsed document: remarks keep pointers into it.
template <class Decoder>
auto decodeWithDiagnostics(Decoder&& decoder, QByteArrayView payload)
    -> JsonDecodeResult<std::invoke_result_t<Decoder, const json::value&, JsonDecodeContext&>>
{
    using Value = std::invoke_result_t<Decoder, const json::value&, JsonDecodeContext&>;
    ParsedJsonDocument parsed = parseJsonDocument(payload);
    JsonDecodeContext context(JsonDecodeOptions{}, parsed.root);
    if (parsed.failure) context.append(std::move(*parsed.failure));
    Value value = decoder(*parsed.root, context);
    return JsonDecodeResult<Value>(std::move(value), context.takeDiagnostics());
}

} // namespace tavelin
