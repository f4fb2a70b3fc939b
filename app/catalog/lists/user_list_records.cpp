/*
 * Converts user-list records between three forms: the rows the service returns, the typed records
 * the application works with, and the JSON entries written for a guest. A service object first
 * passes through a row's fromJson, which checks that columns are present and of the right JSON
 * kind, and then through fromRow, which turns the type text into a StreamType. A guest entry takes
 * both steps at once in fromGuestJson and is written back under the same column names. A bad
 * column throws, so the caller gets a whole record or none. Nothing here keeps state between
 * calls.
 */
#include "app/catalog/lists/user_list_records.h"

#include "app/core/errors.h"

#include <limits>

namespace tavelin {
namespace {

QString keyName(std::string_view key)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// Gives a missing column and one of the wrong kind the same message, such as: Column "duration" is
// missing or not an integer. It never returns, so the readers can use their value right after the
// check.
[[noreturn]] void badColumn(std::string_view key, const char* wanted)
{
    throw AppError(QStringLiteral("Column \"") + keyName(key) + QStringLiteral("\" is missing or not ") + QString::fromLatin1(wanted));
}

bool readBool(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(key);
    // An absent key gives a null pointer, so that is tested before the kind. Nothing is coerced: 1
    // or "true" is refused.
    if (!value || !value->is_bool()) badColumn(key, "a boolean");
    return value->get_bool();
}

// Whole numbers only: a real is refused, so a fractional position never
// turns silently into another one.
std::optional<std::int64_t> integerOf(const json::value& value)
{
    // A JSON integer may be held as signed or unsigned. An unsigned one is accepted up to
    // 9223372036854775807, where the cast keeps its value; one more would turn negative, so it
    // gives none instead.
    if (value.is_int64()) return value.get_int64();
    if (value.is_uint64() && value.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value.get_uint64());
    }
    return std::nullopt;
}

std::int64_t readInteger(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(key);
    // A missing column, a null and a value that is not a whole number all become none here, so the
    // single check below covers them.
    const auto number = value ? integerOf(*value) : std::nullopt;
    if (!number) badColumn(key, "an integer");
    return *number;
}

// A nullable column: missing or null give none; any other kind fails.
std::optional<QString> readOptionalText(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) badColumn(key, "a text or null");
    return fromJsonString(value->get_string());
}

std::optional<std::int64_t> readOptionalInteger(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(key);
    // Unlike in readInteger, missing and null are valid and mean none. A value such as 12.5 or
    // "12" still fails, so a damaged column is not mistaken for an absent one.
    if (!value || value->is_null()) return std::nullopt;
    const auto number = integerOf(*value);
    if (!number) badColumn(key, "an integer or null");
    return number;
}

Instant readTime(const json::object& object, std::string_view key)
{
    const QString text = requireJsonText(object, key);
    const auto time = Instant::parseIso8601(text);
    // By now the column is known to be a text, so this message quotes the text that did not parse.
    if (!time) throw AppError(QStringLiteral("Column \"") + keyName(key) + QStringLiteral("\" is not a date-time: ") + text);
    return *time;
}

// Writes none as an explicit null, so the column stays in the entry; readOptionalText turns it
// back into none.
json::value nullableText(const std::optional<QString>& text)
{
    return text ? json::value(toJsonString(*text)) : json::value(nullptr);
}

json::value nullableInteger(const std::optional<std::int64_t>& number)
{
    // Both branches are spelled out as json::value because the conditional operator needs one
    // common type.
    return number ? json::value(*number) : json::value(nullptr);
}

// The user id is neither read nor expected, so it stays empty as for every guest entry.
template <class Item>
Item streamItemFromGuestJson(const json::object& entry)
{
    Item item;
    item.id = requireJsonText(entry, "id");
    item.accountId = requireJsonText(entry, "account_id");
    item.streamId = requireJsonText(entry, "stream_id");
    item.streamType = streamTypeFromValue(requireJsonText(entry, "stream_type"));
    item.createdAt = readTime(entry, "created_at");
    return item;
}

// Takes the base row, so the rows of both lists can be passed, while Item decides which record
// type comes back.
template <class Item>
Item streamItemFromRow(const StreamListRow& row)
{
    Item item;
    item.id = row.id;
    item.userId = row.userId;
    item.accountId = row.accountId;
    item.streamId = row.streamId;
    item.streamType = streamTypeFromValue(row.streamType);
    item.createdAt = row.createdAt;
    return item;
}

} // namespace

QString contentItemKey(StreamType type, const QString& streamId)
{
    // The type is part of the key so that id 42 under two types gives two different keys, both
    // ending in ":42".
    return wireText(type) + u':' + streamId;
}

QString categoryVisibilityKey(StreamType contentType, const QString& categoryId)
{
    // A category and a stream with equal type and id give the same text, so the two kinds of key
    // must not be mixed in one set.
    return wireText(contentType) + u':' + categoryId;
}

QString guestTimeText(const Instant& time)
{
    // The text follows the machine's zone: 12:00 UTC is written as 14:00 where local time is two
    // hours ahead.
    return time.toLocal().toIso8601();
}

CategoryVisibilityRow CategoryVisibilityRow::fromJson(const json::object& object)
{
    CategoryVisibilityRow row;
    row.id = requireJsonText(object, "id");
    row.userId = requireJsonText(object, "user_id");
    row.accountId = requireJsonText(object, "account_id");
    // The type stays plain text in the row; CategoryVisibility::fromRow interprets it.
    row.contentType = requireJsonText(object, "content_type");
    row.categoryId = requireJsonText(object, "category_id");
    row.isVisible = readBool(object, "is_visible");
    return row;
}

WatchProgressRow WatchProgressRow::fromJson(const json::object& object)
{
    WatchProgressRow row;
    row.id = requireJsonText(object, "id");
    row.userId = requireJsonText(object, "user_id");
    row.accountId = requireJsonText(object, "account_id");
    row.streamId = requireJsonText(object, "stream_id");
    row.streamType = requireJsonText(object, "stream_type");
    row.duration = readInteger(object, "duration");
    // Only the series id and the total duration may be missing or null; every other column is
    // required.
    row.seriesId = readOptionalText(object, "series_id");
    row.totalDuration = readOptionalInteger(object, "total_duration");
    row.createdAt = readTime(object, "created_at");
    row.updatedAt = readTime(object, "updated_at");
    return row;
}

StreamListRow StreamListRow::fromJson(const json::object& object)
{
    StreamListRow row;
    row.id = requireJsonText(object, "id");
    row.userId = requireJsonText(object, "user_id");
    row.accountId = requireJsonText(object, "account_id");
    row.streamId = requireJsonText(object, "stream_id");
    row.streamType = requireJsonText(object, "stream_type");
    row.createdAt = readTime(object, "created_at");
    return row;
}

CategoryVisibility CategoryVisibility::fromRow(const CategoryVisibilityRow& row)
{
    // The values are matched by position, so they must follow the declaration order of the fields.
    // Several neighbours are QString, and swapping two of them would still compile.
    return CategoryVisibility{row.id, row.userId, row.accountId, streamTypeFromValue(row.contentType), row.categoryId, row.isVisible};
}

// The user id is left out on purpose of the format: fromGuestJson does not look for it. A column
// renamed here must be renamed there too.
json::object CategoryVisibility::toGuestJson() const
{
    json::object entry;
    entry["id"] = toJsonString(id);
    entry["account_id"] = toJsonString(accountId);
    entry["content_type"] = toJsonString(wireText(contentType));
    entry["category_id"] = toJsonString(categoryId);
    entry["is_visible"] = isVisible;
    return entry;
}

CategoryVisibility CategoryVisibility::fromGuestJson(const json::object& entry)
{
    CategoryVisibility record;
    record.id = requireJsonText(entry, "id");
    record.accountId = requireJsonText(entry, "account_id");
    record.contentType = streamTypeFromValue(requireJsonText(entry, "content_type"));
    record.categoryId = requireJsonText(entry, "category_id");
    record.isVisible = readBool(entry, "is_visible");
    return record;
}

WatchProgress WatchProgress::fromRow(const WatchProgressRow& row)
{
    WatchProgress record;
    record.id = row.id;
    record.userId = row.userId;
    record.accountId = row.accountId;
    record.streamId = row.streamId;
    record.streamType = streamTypeFromValue(row.streamType);
    record.seriesId = row.seriesId;
    record.duration = row.duration;
    record.totalDuration = row.totalDuration;
    record.createdAt = row.createdAt;
    record.updatedAt = row.updatedAt;
    return record;
}

json::object WatchProgress::toGuestJson() const
{
    json::object entry;
    entry["id"] = toJsonString(id);
    entry["account_id"] = toJsonString(accountId);
    entry["stream_id"] = toJsonString(streamId);
    entry["stream_type"] = toJsonString(wireText(streamType));
    // The two optional columns are written even when empty, as null, so an entry has the same nine
    // columns whatever it holds.
    entry["series_id"] = nullableText(seriesId);
    entry["duration"] = duration;
    entry["total_duration"] = nullableInteger(totalDuration);
    entry["created_at"] = toJsonString(guestTimeText(createdAt));
    entry["updated_at"] = toJsonString(guestTimeText(updatedAt));
    return entry;
}

WatchProgress WatchProgress::fromGuestJson(const json::object& entry)
{
    WatchProgress record;
    record.id = requireJsonText(entry, "id");
    record.accountId = requireJsonText(entry, "account_id");
    record.streamId = requireJsonText(entry, "stream_id");
    record.streamType = streamTypeFromValue(requireJsonText(entry, "stream_type"));
    // Accepts the null that toGuestJson writes for none, and also an entry without the column.
    record.seriesId = readOptionalText(entry, "series_id");
    record.duration = readInteger(entry, "duration");
    record.totalDuration = readOptionalInteger(entry, "total_duration");
    record.createdAt = readTime(entry, "created_at");
    record.updatedAt = readTime(entry, "updated_at");
    return record;
}

WatchLaterItem WatchLaterItem::fromRow(const WatchLaterRow& row)
{
    return streamItemFromRow<WatchLaterItem>(row);
}

WatchLaterItem WatchLaterItem::fromGuestJson(const json::object& entry)
{
    return streamItemFromGuestJson<WatchLaterItem>(entry);
}

FavoriteItem FavoriteItem::fromRow(const FavoriteRow& row)
{
    return streamItemFromRow<FavoriteItem>(row);
}

FavoriteItem FavoriteItem::fromGuestJson(const json::object& entry)
{
    return streamItemFromGuestJson<FavoriteItem>(entry);
}

// The entry does not say which list it belongs to, so the caller has to keep watch-later and
// favourite entries apart.
json::object streamListItemToGuestJson(const StreamListEntry& item)
{
    json::object entry;
    entry["id"] = toJsonString(item.id);
    entry["account_id"] = toJsonString(item.accountId);
    entry["stream_id"] = toJsonString(item.streamId);
    entry["stream_type"] = toJsonString(wireText(item.streamType));
    entry["created_at"] = toJsonString(guestTimeText(item.createdAt));
    return entry;
}

} // namespace tavelin
