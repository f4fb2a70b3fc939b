/*
 * Turns loosely typed JSON replies into typed values while keeping as much of a reply as possible.
 * parseJsonDocument builds the tree; the readers then take single values from it, and one that
 * does not fit yields an empty result plus a remark in the JsonDecodeContext instead of an
 * exception. The overloads taking an object and a key look the member up and pass it, with its
 * extended path, to the overload for a plain value. Pointers and references handed out point into
 * the parsed tree or to static empty values, so the tree must outlive them.
 */
#include "app/content/decoding/json_decoder.h"

#include "app/content/decoding/json_scalars.h"

#include <cmath>

namespace tavelin {
namespace {

const QString kInvalidBool = QStringLiteral("invalid_bool");
const QString kInvalidInt = QStringLiteral("invalid_int");
const QString kIntTruncated = QStringLiteral("int_truncated");
const QString kInvalidDouble = QStringLiteral("invalid_double");
const QString kInvalidString = QStringLiteral("invalid_string");
const QString kInvalidDateTime = QStringLiteral("invalid_datetime");
const QString kInvalidMap = QStringLiteral("invalid_map");

QString boolMessage() { return QStringLiteral("Could not parse value as bool."); }
QString intMessage() { return QStringLiteral("Could not parse value as int."); }
QString dateTimeMessage() { return QStringLiteral("Could not parse value as UTC DateTime."); }
QString mapMessage() { return QStringLiteral("Expected an object/map value."); }

// The widest span of milliseconds a date-time may lie from the epoch.
constexpr std::int64_t kEpochLimitMillis = 8640000000000000LL;

// Static, so that jsonMember can return a reference for an absent key and a remark can point at it
// without a lifetime limit.
const json::value& nullValue()
{
    static const json::value null;
    return null;
}

const json::object& emptyObject()
{
    static const json::object empty;
    return empty;
}

// Folds only the letters A to Z of the first argument; the second must already be lower case.
bool equalsLowerAscii(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Empty text is refused, and so is a sign, which callers must strip first.
bool allDigits(std::string_view text)
{
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Has no overflow check: callers pass two or four characters, so the result is at most 9999.
std::optional<int> fieldNumber(std::string_view text)
{
    if (!allDigits(text)) return std::nullopt;
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

// An epoch count: seconds below 100 000 000 000 in magnitude, else milliseconds.
std::optional<Instant> epochInstant(std::int64_t count, JsonDecodeContext& context, const JsonPath& path, const json::value& value)
{
    // 1700000000 counts as seconds and becomes 1700000000000, while 1700000000000 is taken as
    // milliseconds unchanged. The border value 100000000000 itself is milliseconds, a moment in
    // March 1973. The multiplication cannot overflow, because it only happens below the border.
    const bool seconds = count > -100000000000LL && count < 100000000000LL;
    const std::int64_t millis = seconds ? count * 1000 : count;
    // Only a count already in milliseconds can fail here, since the seconds branch reaches at most
    // 99999999999000 in magnitude.
    if (millis > kEpochLimitMillis || millis < -kEpochLimitMillis) {
        // Out of the date-time range: this field is lost, never the whole reply.
        context.report(kInvalidDateTime, path, dateTimeMessage(), value);
        return std::nullopt;
    }
    return Instant::fromMillisecondsSinceEpoch(millis, true);
}

// Gives a failed parse and a result outside the range the same single remark, so the text branches
// need no reporting of their own.
std::optional<Instant> withinRange(std::optional<Instant> instant, JsonDecodeContext& context, const JsonPath& path, const json::value& value)
{
    if (instant) {
        const std::int64_t millis = instant->millisecondsSinceEpoch();
        if (millis > kEpochLimitMillis || millis < -kEpochLimitMillis) instant.reset();
    }
    if (!instant) context.report(kInvalidDateTime, path, dateTimeMessage(), value);
    return instant;
}

// Tries the forms from the strictest to the loosest: epoch digits, a plain date, a date with time,
// then general ISO 8601. The text must already be trimmed and not empty.
std::optional<Instant> dateTimeFromText(std::string_view text, JsonDecodeContext& context, const JsonPath& path, const json::value& value)
{
    const std::string_view unsigned_ = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    // Only 10 or 13 digits count as an epoch, the usual lengths for seconds and milliseconds.
    // Compact text such as "20240131" has 8 digits and goes on to the ISO parser instead. A
    // leading minus is left out of the count but is still passed to the number parser.
    if ((unsigned_.size() == 10 || unsigned_.size() == 13) && allDigits(unsigned_)) {
        return epochInstant(*parseDecimalInteger(text), context, path, value);
    }
    // Reads "2024-01-31" by fixed columns: year at 0, month at 5, day at 8. If one of these is not
    // all digits, the text falls through to the ISO parser rather than failing here.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        const auto year = fieldNumber(text.substr(0, 4));
        const auto month = fieldNumber(text.substr(5, 2));
        const auto day = fieldNumber(text.substr(8, 2));
        if (year && month && day) {
            return withinRange(Instant::fromUtcFields(*year, *month, *day), context, path, value);
        }
    }
    // Takes "2024-01-31 18:30:05" with a space or a T in the middle. This form has no room for a
    // zone, so its fields are read as UTC.
    if (text.size() == 19 && text[4] == '-' && text[7] == '-' && (text[10] == ' ' || text[10] == 'T') && text[13] == ':'
        && text[16] == ':') {
        const auto year = fieldNumber(text.substr(0, 4));
        const auto month = fieldNumber(text.substr(5, 2));
        const auto day = fieldNumber(text.substr(8, 2));
        const auto hour = fieldNumber(text.substr(11, 2));
        const auto minute = fieldNumber(text.substr(14, 2));
        const auto second = fieldNumber(text.substr(17, 2));
        if (year && month && day && hour && minute && second) {
            return withinRange(Instant::fromUtcFields(*year, *month, *day, *hour, *minute, *second), context, path, value);
        }
    }
    QString iso = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Gives the ISO parser the separator it expects for longer texts too, such as those with
    // fractions of a second.
    iso.replace(u' ', u'T');
    const qsizetype n = iso.size();
    const auto signAt = [&](qsizetype fromEnd) { return iso[n - fromEnd] == u'+' || iso[n - fromEnd] == u'-'; };
    // Looks for a zone from the end: "+02:00" has its sign sixth from the end and a colon third
    // from the end, "+0200" has its sign fifth from the end. The length tests keep the index from
    // going below zero.
    const bool zoned = iso.endsWith(u'Z') || iso.endsWith(u'z') || (n >= 6 && signAt(6) && iso[n - 3] == u':') || (n >= 5 && signAt(5));
    // Without this, text that names no zone could be read in the local time of the machine; here
    // it means UTC, as in the fixed-column branches.
    if (!zoned) iso += u'Z';
    std::optional<Instant> parsed = Instant::parseIso8601(iso);
    if (parsed) parsed = parsed->toUtc();
    return withinRange(parsed, context, path, value);
}

} // namespace

const JsonPath& JsonPath::root()
{
    static const JsonPath instance;
    return instance;
}

// Builds the text recursively from the root outward, for example "$.items[3].name". Readers pass
// the path as linked parts, and report turns it into text only when a remark is really stored.
QString JsonPath::toString() const
{
    if (kind_ == Kind::root) return QStringLiteral("$");
    QString text = parent_->toString();
    if (kind_ == Kind::member) {
        text += u'.';
        text += QString::fromUtf8(key_.data(), static_cast<qsizetype>(key_.size()));
    } else {
        text += u'[' + QString::number(index_) + u']';
    }
    return text;
}

const json::value& JsonDiagnostic::value() const { return value_ ? *value_ : nullValue(); }

QString JsonDiagnostic::toString() const
{
    return QStringLiteral("ParseWarning(code: ") + code_ + QStringLiteral(", jsonPath: ") + path_ + QStringLiteral(", rawValue: ")
        + QString::fromUtf8(serializeJson(value())) + QStringLiteral(", message: ") + message_ + u')';
}

// Once kMaxRemarks is reached, further remarks are dropped silently, so a reply with the same
// error in each row cannot fill memory. The field's own result is not affected by that.
void JsonDecodeContext::report(QString code, const JsonPath& path, QString message, const json::value& value)
{
    if (diagnostics_.size() >= kMaxRemarks) return;
    // Share the value with the parsed reply instead of copying it.
    std::shared_ptr<const json::value> shared = document_ ? std::shared_ptr<const json::value>(document_, &value)
                                                          : std::make_shared<const json::value>(value);
    diagnostics_.append(JsonDiagnostic(std::move(code), path.toString(), std::move(shared), std::move(message)));
}

// A syntax error does not throw: the root is then a JSON null and the second member carries the
// remark.
ParsedJsonDocument parseJsonDocument(QByteArrayView payload)
{
    const json::string_view text(payload.data(), static_cast<std::size_t>(payload.size()));
    // One arena for the whole reply: a catalogue of 100 000 rows is millions of
    // small values, and freeing them one by one costs as much as parsing.
    json::storage_ptr storage = json::make_shared_resource<json::monotonic_resource>();
    boost::system::error_code error;
    json::value root = json::parse(text, error, storage);
    if (!error) {
        // Moving the root keeps its link to the arena, so the memory is released in one go when
        // the last owner of the document is gone.
        return {std::make_shared<const json::value>(std::move(root)), std::nullopt};
    }
    return {std::make_shared<const json::value>(), invalidJsonRemark(payload, error)};
}

JsonDiagnostic invalidJsonRemark(QByteArrayView payload, const boost::system::error_code& error)
{
    // Copies the whole payload into a JSON string, since there is no parsed tree to share. The
    // remark thus stays valid after the caller's buffer is gone.
    auto body = std::make_shared<const json::value>(json::string(json::string_view(payload.data(), static_cast<std::size_t>(payload.size()))));
    return JsonDiagnostic(QStringLiteral("invalid_json"), QStringLiteral("$"), std::move(body),
        QStringLiteral("Failed to decode JSON body: ") + QString::fromStdString(error.message()));
}

void reportNotAnObject(JsonDecodeContext& context, const JsonPath& path, const json::value& item)
{
    context.report(kInvalidMap, path, mapMessage(), item);
}

// Null and blank text mean "no value" and leave no remark. 1, 1.0, "1" and "TRUE" give true; a 2
// or "yes" gives an empty result with a remark.
std::optional<bool> readBool(const json::value& value, JsonDecodeContext& context, const JsonPath& path)
{
    switch (value.kind()) {
    case json::kind::null:
        return std::nullopt;
    case json::kind::bool_:
        return value.get_bool();
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_: {
        const double number = value.to_number<double>();
        if (number == 1) return true;
        if (number == 0) return false;
        break;
    }
    case json::kind::string: {
        const std::string_view text = trimBlanks(asStdView(value.get_string()));
        if (text.empty()) return std::nullopt;
        if (text == "1" || equalsLowerAscii(text, "true")) return true;
        if (text == "0" || equalsLowerAscii(text, "false")) return false;
        break;
    }
    default:
        break;
    }
    context.report(kInvalidBool, path, boolMessage(), value);
    return std::nullopt;
}

namespace {

// `number` toward zero, remarking a lost fraction.
std::int64_t truncated(double number, QString message, JsonDecodeContext& context, const JsonPath& path, const json::value& value)
{
    const double whole = std::trunc(number);
    if (whole != number) context.report(kIntTruncated, path, std::move(message), value);
    return static_cast<std::int64_t>(whole);
}

} // namespace

std::optional<std::int64_t> readInt(const json::value& value, JsonDecodeContext& context, const JsonPath& path)
{
    switch (value.kind()) {
    case json::kind::null:
        return std::nullopt;
    case json::kind::int64:
        return value.get_int64();
    case json::kind::double_: {
        // A number beyond the integer range (or an infinite one) is this field's loss only.
        if (!fitsInt64(value.get_double())) break;
        return truncated(value.get_double(), QStringLiteral("Value had decimal component and was truncated to int."), context, path, value);
    }
    case json::kind::string: {
        const std::string_view text = trimBlanks(asStdView(value.get_string()));
        if (text.empty()) return std::nullopt;
        // Whole numbers are tried first because going through a double would lose digits above 2
        // to the power 53: 9007199254740993 would come back as 9007199254740992.
        if (const auto integer = parseDecimalInteger(text)) return integer;
        const auto number = parseDecimalNumber(text);
        // Leaving the switch leads to the shared remark below, so text that is no number and a
        // number too large are reported alike.
        if (!number || !fitsInt64(*number)) break;
        return truncated(*number, QStringLiteral("String number had decimal component and was truncated."), context, path, value);
    }
    default: // uint64 above the signed range, bool, list, object
        break;
    }
    context.report(kInvalidInt, path, intMessage(), value);
    return std::nullopt;
}

// Integers are accepted too, but above 2 to the power 53 in magnitude they may be rounded to the
// nearest double.
std::optional<double> readDouble(const json::value& value, JsonDecodeContext& context, const JsonPath& path)
{
    switch (value.kind()) {
    case json::kind::null:
        return std::nullopt;
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_:
        return value.to_number<double>();
    case json::kind::string: {
        const std::string_view text = trimBlanks(asStdView(value.get_string()));
        if (text.empty()) return std::nullopt;
        if (const auto number = parseDecimalNumber(text)) return number;
        break;
    }
    default:
        break;
    }
    context.report(kInvalidDouble, path, QStringLiteral("Could not parse value as double."), value);
    return std::nullopt;
}

std::optional<QString> readString(const json::value& value, JsonDecodeContext& context, const JsonPath& path)
{
    // Null is tested first so that it stays an absent value and leaves no remark.
    if (value.is_null()) return std::nullopt;
    if (auto text = jsonScalarText(value)) return text;
    context.report(kInvalidString, path, QStringLiteral("Could not parse value as string."), value);
    return std::nullopt;
}

std::optional<Instant> readDateTime(const json::value& value, JsonDecodeContext& context, const JsonPath& path)
{
    switch (value.kind()) {
    case json::kind::null:
        return std::nullopt;
    case json::kind::int64:
        return epochInstant(value.get_int64(), context, path, value);
    case json::kind::uint64:
        break; // far beyond the date-time range
    case json::kind::double_: {
        const double number = value.get_double();
        // Tested before the conversion, because an infinite or NaN value cannot become an integer;
        // it also gets a message of its own.
        if (!std::isfinite(number)) {
            context.report(kInvalidDateTime, path, QStringLiteral("Epoch value was not finite."), value);
            return std::nullopt;
        }
        if (!fitsInt64(number)) break;
        // The fraction is dropped without a remark, unlike in readInt: 1700000000.9 is read as
        // 1700000000 seconds.
        return epochInstant(static_cast<std::int64_t>(std::trunc(number)), context, path, value);
    }
    case json::kind::string: {
        const std::string_view text = trimBlanks(asStdView(value.get_string()));
        if (text.empty()) return std::nullopt;
        return dateTimeFromText(text, context, path, value);
    }
    default:
        break;
    }
    context.report(kInvalidDateTime, path, dateTimeMessage(), value);
    return std::nullopt;
}

// A single scalar becomes a list of one. An empty array gives an empty list, which callers can
// tell apart from the missing result for null.
std::optional<QStringList> readStringList(const json::value& value, JsonDecodeContext& context, const JsonPath& path)
{
    if (value.is_null()) return std::nullopt;
    if (!value.is_array()) {
        std::optional<QString> single = readString(value, context, path);
        if (!single) return std::nullopt;
        return QStringList{*single};
    }
    const json::array& items = value.get_array();
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const json::value& item = items[i];
        // Nulls are skipped silently and unreadable items with a remark, so the list can be
        // shorter than the array and its positions need not match.
        if (item.is_null()) continue;
        if (auto text = readString(item, context, path.index(i))) list.append(std::move(*text));
    }
    return list;
}

// Returns a null pointer for both null and a wrong type, but only the wrong type is remarked. The
// result points into the value and owns nothing.
const json::object* readObject(const json::value& value, JsonDecodeContext& context, const JsonPath& path)
{
    if (value.is_object()) return &value.get_object();
    if (!value.is_null()) context.report(kInvalidMap, path, mapMessage(), value);
    return nullptr;
}

const json::object& readObjectOrEmpty(const json::value& value, JsonDecodeContext& context, const JsonPath& path)
{
    const json::object* object = readObject(value, context, path);
    return object ? *object : emptyObject();
}

// Accepts three shapes: an array of objects, one bare object, and an object whose members are all
// objects. Null gives an empty list without a remark, other values an empty list with one.
std::vector<JsonObjectItem> readObjectList(const json::value& value, JsonDecodeContext& context, const JsonPath& path)
{
    std::vector<JsonObjectItem> items;
    if (value.is_array()) {
        const json::array& list = value.get_array();
        items.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json::value& item = list[i];
            if (item.is_object()) {
                // Keeps the position in the source array, not in the result: for an object, a null
                // and another object the indices are 0 and 2, so later paths still point at the
                // right element.
                items.push_back({&item.get_object(), i});
            } else if (!item.is_null()) {
                reportNotAnObject(context, path.index(i), item);
            }
        }
        return items;
    }
    if (value.is_object()) {
        const json::object& object = value.get_object();
        // Starts as false for an empty object, which would otherwise pass the loop unopposed; "{}"
        // therefore becomes one empty item rather than no items.
        bool allObjects = !object.empty();
        for (const auto& member : object) {
            if (!member.value().is_object()) {
                allObjects = false;
                break;
            }
        }
        if (!allObjects) {
            context.report(QStringLiteral("single_object_list_normalized"), path,
                QStringLiteral("Single object was normalized into a one-item list."), value);
            items.push_back({&object, 0});
            return items;
        }
        context.report(QStringLiteral("map_values_list_normalized"), path,
            QStringLiteral("Object values were normalized into a list of objects."), value);
        items.reserve(object.size());
        std::size_t position = 0;
        // The members' keys are dropped and the items numbered in the order of the object, so
        // {"7": {...}, "9": {...}} yields indices 0 and 1.
        for (const auto& member : object) items.push_back({&member.value().get_object(), position++});
        return items;
    }
    if (!value.is_null()) {
        context.report(QStringLiteral("invalid_list"), path, QStringLiteral("Expected a list value."), value);
    }
    return items;
}

// An absent key and an explicit null look the same to the caller, which lets the readers treat
// both as "no value".
const json::value& jsonMember(const json::object& object, std::string_view key)
{
    const json::value* found = object.if_contains(json::string_view(key.data(), key.size()));
    return found ? *found : nullValue();
}

std::optional<bool> readBool(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent)
{
    // The temporary child path lives until the call returns. That is long enough, because report
    // stores the path as text.
    return readBool(jsonMember(object, key), context, parent.member(key));
}

std::optional<std::int64_t> readInt(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent)
{
    return readInt(jsonMember(object, key), context, parent.member(key));
}

std::optional<double> readDouble(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent)
{
    return readDouble(jsonMember(object, key), context, parent.member(key));
}

std::optional<QString> readString(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent)
{
    return readString(jsonMember(object, key), context, parent.member(key));
}

std::optional<Instant> readDateTime(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent)
{
    return readDateTime(jsonMember(object, key), context, parent.member(key));
}

std::optional<QStringList> readStringList(const json::object& object, std::string_view key, JsonDecodeContext& context,
    const JsonPath& parent)
{
    return readStringList(jsonMember(object, key), context, parent.member(key));
}

const json::object* readObject(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent)
{
    return readObject(jsonMember(object, key), context, parent.member(key));
}

const json::object& readObjectOrEmpty(const json::object& object, std::string_view key, JsonDecodeContext& context, const JsonPath& parent)
{
    return readObjectOrEmpty(jsonMember(object, key), context, parent.member(key));
}

std::vector<JsonObjectItem> readObjectList(const json::object& object, std::string_view key, JsonDecodeContext& context,
    const JsonPath& parent)
{
    return readObjectList(jsonMember(object, key), context, parent.member(key));
}

// Missing or null gives no result, while an empty array gives an empty list. A single number or
// numeric text becomes a list of one, and an entry that cannot be read is left out without losing
// the others.
std::optional<QList<std::int64_t>> readCategoryIds(const json::object& object, JsonDecodeContext& context, const JsonPath& parent)
{
    constexpr std::string_view key = "category_ids";
    const json::value& value = jsonMember(object, key);
    if (value.is_null()) return std::nullopt;
    const JsonPath path = parent.member(key);
    if (!value.is_array()) {
        const auto single = readInt(value, context, path);
        if (!single) return std::nullopt;
        return QList<std::int64_t>{*single};
    }
    const json::array& items = value.get_array();
    QList<std::int64_t> ids;
    ids.reserve(static_cast<qsizetype>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (const auto id = readInt(items[i], context, path.index(i))) ids.append(*id);
    }
    return ids;
}

namespace {

// Compares more loosely than the JSON equality, which tells the integer 12 from the double 12.0.
// Numbers are compared as doubles, and other pairs by their scalar text, so two spellings of one
// value raise no conflict.
bool sameAliasValue(const json::value& a, const json::value& b)
{
    if (a == b) return true;
    if (a.is_number() && b.is_number()) return a.to_number<double>() == b.to_number<double>();
    const auto textA = jsonScalarText(a);
    const auto textB = jsonScalarText(b);
    return textA && textB && *textA == *textB;
}

} // namespace

// The order of the keys is their priority: the first value that is not null wins. With 5, null,
// 5.0 and 6 under four keys, 5 is chosen, null is skipped, 5.0 agrees and 6 is remarked under its
// own key. Later values are compared with the chosen one only, and a conflict does not change the
// choice.
const json::value* readAliased(const json::object& object, std::initializer_list<std::string_view> keys, JsonDecodeContext& context,
    const JsonPath& parent)
{
    const json::value* chosen = nullptr;
    std::string_view chosenKey;
    for (std::string_view key : keys) {
        const json::value& value = jsonMember(object, key);
        if (value.is_null()) continue;
        if (!chosen) {
            chosen = &value;
            chosenKey = key;
        } else if (!sameAliasValue(*chosen, value)) {
            context.report(QStringLiteral("alias_conflict"), parent.member(key),
                QStringLiteral("Conflicting alias values detected. \"") + QString::fromUtf8(chosenKey.data(), static_cast<qsizetype>(chosenKey.size()))
                    + QStringLiteral("\" was chosen."),
                value);
        }
    }
    // Still null when each key was absent or held null; that case leaves no remark, so the caller
    // must check the pointer.
    return chosen;
}

const json::object& readRequiredObject(const json::value& root, std::string_view key, JsonDecodeContext& context)
{
    const JsonPath path = JsonPath::root().member(key);
    // A root that is no object is handled like one without the key, so it ends in the
    // missing-field remark below.
    const json::value& value = root.is_object() ? jsonMember(root.get_object(), key) : nullValue();
    if (value.is_null()) {
        context.report(QStringLiteral("missing_object_field"), path, QStringLiteral("Expected object field is missing."), nullValue());
        return emptyObject();
    }
    // A value of the wrong type is remarked here as an invalid map, apart from the missing case,
    // and also yields the static empty object, so callers can go on reading fields from the
    // result.
    return readObjectOrEmpty(value, context, path);
}

} // namespace tavelin
