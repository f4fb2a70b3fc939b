/*
 * Reads and writes the user lists as table rows on the backend. An operation takes the user id
 * from the client's session, builds a query, awaits it and checks the reply before turning it into
 * records. Written rows go through storedRow, which rejects a foreign row, and loaded rows go
 * through userRows, which drops it. The id is fetched before the await, so the reply is compared
 * with the user the request was made for, even if the session changes meanwhile. Problems leave as
 * exceptions.
 */
#include "app/catalog/lists/user_list_sources.h"

#include "app/core/type_name.h"

namespace tavelin {
namespace {

const QString kCategoryVisibilityTable = QStringLiteral("category_visibility");
const QString kContinueWatchingTable = QStringLiteral("continue_watching");
// The columns that identify one entry in the continue-watching and stream-list tables. An upsert
// matching all four updates the existing row; the same stream id under another type or account is
// a separate row.
const QString kStreamConflictKey = QStringLiteral("user_id,account_id,stream_type,stream_id");

// Declared without a body, so a record type needs its own specialization below before storedRow or
// userRows can be used with it.
template <class Record>
Record recordFromRow(const json::object& object);

// Conversion takes two steps: JSON to a typed row, then row to record. An exception from either
// step leaves the calling operation too.
template <>
CategoryVisibility recordFromRow<CategoryVisibility>(const json::object& object)
{
    return CategoryVisibility::fromRow(CategoryVisibilityRow::fromJson(object));
}

template <>
WatchProgress recordFromRow<WatchProgress>(const json::object& object)
{
    return WatchProgress::fromRow(WatchProgressRow::fromJson(object));
}

template <>
WatchLaterItem recordFromRow<WatchLaterItem>(const json::object& object)
{
    return WatchLaterItem::fromRow(WatchLaterRow::fromJson(object));
}

template <>
FavoriteItem recordFromRow<FavoriteItem>(const json::object& object)
{
    return FavoriteItem::fromRow(FavoriteRow::fromJson(object));
}

// The one row an upsert gives back. A row that belongs to someone else is
// never taken for the user's own.
template <class Record>
Record storedRow(const json::value& reply, const QString& userId, const QString& table)
{
    // The upserts ask for single(), so the expected reply is a bare object; a list is refused here
    // even if it holds one row.
    if (!reply.is_object()) throw AppError(QStringLiteral("The stored row of ") + table + QStringLiteral(" is not an object"));
    Record record = recordFromRow<Record>(reply.get_object());
    if (record.userId != userId) throw AppError(QStringLiteral("The service returned a row of another user from ") + table);
    return record;
}

// The rows of a select, in the service's order. The filter already asks for
// the user's rows only; any other row that comes back is dropped, never shown.
template <class Record>
std::vector<Record> userRows(const json::value& reply, const QString& userId, const QString& table, const AppLogger& logger, const QString& tag)
{
    // An empty list is a valid reply and gives an empty vector; anything but a list is an error.
    if (!reply.is_array()) throw AppError(QStringLiteral("The reply of ") + table + QStringLiteral(" is not a list of rows"));
    std::vector<Record> records;
    records.reserve(reply.get_array().size());
    int foreign = 0;
    for (const json::value& element : reply.get_array()) {
        // A malformed element fails the whole load, unlike a foreign row, which is only skipped.
        // The caller therefore never gets a partial list without knowing that a row was
        // unreadable.
        if (!element.is_object()) throw AppError(QStringLiteral("A row of ") + table + QStringLiteral(" is not an object"));
        Record record = recordFromRow<Record>(element.get_object());
        if (record.userId != userId) {
            // Counted here and logged once after the loop. With five rows of which two are
            // foreign, three records are returned and one line reports 2.
            ++foreign;
            continue;
        }
        records.push_back(std::move(record));
    }
    if (foreign > 0) {
        logger.logError(QStringLiteral("Dropped ") + QString::number(foreign) + QStringLiteral(" rows of another user from ") + table, tag);
    }
    return records;
}

QString utcNowText(const Clock& clock)
{
    // Converted to UTC before formatting, so the text doesn't depend on the device's time zone.
    return clock.now().toUtc().toIso8601();
}

} // namespace

QString requireSignedInUserId(const BackendClient& client)
{
    const std::optional<BackendUser> user = client.currentUser();
    // A user with an empty id counts as not signed in; otherwise the empty text would be used as a
    // row owner and as a filter value.
    if (!user || user->id.isEmpty()) throw NotSignedInError();
    return user->id;
}

BackendCategoryVisibilitySource::BackendCategoryVisibilitySource(std::shared_ptr<BackendClient> client, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<Clock> clock)
    : client_(std::move(client)), logger_(std::move(logger)), clock_(std::move(clock))
{
}

// Stores one visibility choice and returns the row as the service holds it. Saving the same
// category again overwrites the flag and the time instead of adding a row.
QCoro::Task<CategoryVisibility> BackendCategoryVisibilitySource::save(QString accountId, QString categoryId, StreamType contentType, bool isVisible)
{
    const QString userId = requireSignedInUserId(*client_);
    json::object row;
    row["user_id"] = toJsonString(userId);
    row["account_id"] = toJsonString(accountId);
    row["content_type"] = toJsonString(wireText(contentType));
    row["category_id"] = toJsonString(categoryId);
    row["is_visible"] = isVisible;
    row["updated_at"] = toJsonString(utcNowText(*clock_));
    // The builder calls change this query object in place, which is why their return values can be
    // ignored and execute() is called on the variable.
    auto query = client_->from(kCategoryVisibilityTable);
    // The conflict columns have to name the whole identity of a choice. Without content_type, for
    // example, equal category ids of two content types would not be told apart.
    query.upsert(json::value(std::move(row)), QStringLiteral("user_id,account_id,content_type,category_id")).returning().single();
    const json::value reply = co_await query.execute();
    co_return storedRow<CategoryVisibility>(reply, userId, kCategoryVisibilityTable);
}

QCoro::Task<std::vector<CategoryVisibility>> BackendCategoryVisibilitySource::load(QString accountId)
{
    const QString userId = requireSignedInUserId(*client_);
    auto query = client_->from(kCategoryVisibilityTable);
    // Neither an order nor a limit is requested, so callers can't rely on the sequence of the
    // records.
    query.select().eq(QStringLiteral("user_id"), userId).eq(QStringLiteral("account_id"), accountId);
    const json::value reply = co_await query.execute();
    co_return userRows<CategoryVisibility>(reply, userId, kCategoryVisibilityTable, *logger_, typeNameOf<BackendCategoryVisibilitySource>());
}

BackendContinueWatchingSource::BackendContinueWatchingSource(std::shared_ptr<BackendClient> client, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<Clock> clock)
    : client_(std::move(client)), logger_(std::move(logger)), clock_(std::move(clock))
{
}

QCoro::Task<WatchProgress> BackendContinueWatchingSource::save(QString accountId, std::int64_t duration, std::optional<QString> seriesId,
    QString streamId, StreamType streamType, std::optional<std::int64_t> totalDuration)
{
    const QString userId = requireSignedInUserId(*client_);
    json::object row;
    row["user_id"] = toJsonString(userId);
    row["account_id"] = toJsonString(accountId);
    row["stream_id"] = toJsonString(streamId);
    row["stream_type"] = toJsonString(wireText(streamType));
    // A missing series id or total duration is sent as an explicit null, so the row has the same
    // columns on each save.
    row["series_id"] = seriesId ? json::value(toJsonString(*seriesId)) : json::value(nullptr);
    row["duration"] = duration;
    row["total_duration"] = totalDuration ? json::value(*totalDuration) : json::value(nullptr);
    // load sorts by this column, so saving progress again moves the stream to the front of the
    // list.
    row["updated_at"] = toJsonString(utcNowText(*clock_));
    auto query = client_->from(kContinueWatchingTable);
    query.upsert(json::value(std::move(row)), kStreamConflictKey).returning().single();
    const json::value reply = co_await query.execute();
    co_return storedRow<WatchProgress>(reply, userId, kContinueWatchingTable);
}

QCoro::Task<std::vector<WatchProgress>> BackendContinueWatchingSource::load(QString accountId)
{
    const QString userId = requireSignedInUserId(*client_);
    auto query = client_->from(kContinueWatchingTable);
    // The limit applies after the descending order, so the oldest entries are the ones cut off:
    // with 230 rows, the 200 most recently updated come back. Foreign rows are dropped later,
    // which can leave fewer than the limit.
    query.select()
        .eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("account_id"), accountId)
        .order(QStringLiteral("updated_at"), false)
        .limit(kLoadLimit);
    const json::value reply = co_await query.execute();
    co_return userRows<WatchProgress>(reply, userId, kContinueWatchingTable, *logger_, typeNameOf<BackendContinueWatchingSource>());
}

QCoro::Task<> BackendContinueWatchingSource::remove(QString accountId, QStringList streamIds, StreamType streamType)
{
    // Comes before the sign-in check, so an empty list succeeds even when nobody is signed in.
    if (streamIds.isEmpty()) co_return;
    const QString userId = requireSignedInUserId(*client_);
    auto query = client_->from(kContinueWatchingTable);
    // The filters combine, so a listed id stored under another stream type or account stays. The
    // reply isn't read, and the caller doesn't learn how many rows matched.
    query.remove()
        .eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("account_id"), accountId)
        .in(QStringLiteral("stream_id"), streamIds)
        .eq(QStringLiteral("stream_type"), wireText(streamType));
    co_await query.execute();
}

template <class Item>
StreamListTable<Item>::StreamListTable(std::shared_ptr<BackendClient> client, std::shared_ptr<AppLogger> logger, QString table)
    : client_(std::move(client)), logger_(std::move(logger)), table_(std::move(table))
{
}

// Sends just the four identifying columns, so repeating an add has nothing new to write and yields
// the existing entry.
template <class Item>
QCoro::Task<Item> StreamListTable<Item>::add(QString accountId, QString streamId, StreamType streamType)
{
    const QString userId = requireUserId();
    json::object row;
    row["user_id"] = toJsonString(userId);
    row["account_id"] = toJsonString(accountId);
    row["stream_id"] = toJsonString(streamId);
    row["stream_type"] = toJsonString(wireText(streamType));
    auto query = client_->from(table_);
    query.upsert(json::value(std::move(row)), kStreamConflictKey).returning().single();
    const json::value reply = co_await query.execute();
    co_return storedRow<Item>(reply, userId, table_);
}

template <class Item>
QCoro::Task<bool> StreamListTable<Item>::contains(QString accountId, QString streamId, std::optional<StreamType> streamType)
{
    const QString userId = requireUserId();
    auto query = client_->from(table_);
    // One column and one row are enough, because the reply is only tested for being empty and
    // isn't converted to an Item.
    query.select(QStringLiteral("stream_id"))
        .eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("account_id"), accountId)
        .eq(QStringLiteral("stream_id"), streamId);
    // Stream 42 stored as a movie is found when asked for as a movie or without a type, but not
    // when asked for under another type.
    if (streamType) query.eq(QStringLiteral("stream_type"), wireText(*streamType));
    query.limit(1);
    const json::value reply = co_await query.execute();
    // An unexpected reply must not read as absent, since a toggle would then go on to add the
    // stream.
    if (!reply.is_array()) throw AppError(QStringLiteral("The reply of ") + table_ + QStringLiteral(" is not a list of rows"));
    co_return !reply.get_array().empty();
}

template <class Item>
QCoro::Task<std::vector<Item>> StreamListTable<Item>::load(QString accountId)
{
    const QString userId = requireUserId();
    auto query = client_->from(table_);
    // Sorted by creation time, so adding an existing stream again is not meant to move it. No
    // limit is set, unlike for continue watching.
    query.select().eq(QStringLiteral("user_id"), userId).eq(QStringLiteral("account_id"), accountId).order(QStringLiteral("created_at"), false);
    const json::value reply = co_await query.execute();
    co_return userRows<Item>(reply, userId, table_, *logger_, typeNameOf<StreamListTable<Item>>());
}

template <class Item>
QCoro::Task<> StreamListTable<Item>::remove(QString accountId, QString streamId, StreamType streamType)
{
    const QString userId = requireUserId();
    auto query = client_->from(table_);
    // Filters on the same four columns as kStreamConflictKey, so the call targets a single entry.
    query.remove()
        .eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("account_id"), accountId)
        .eq(QStringLiteral("stream_id"), streamId)
        .eq(QStringLiteral("stream_type"), wireText(streamType));
    co_await query.execute();
}

// Matches the extern declarations in the header. The member bodies exist only here, so a new Item
// type needs a line in both places.
template class StreamListTable<WatchLaterItem>;
template class StreamListTable<FavoriteItem>;

} // namespace tavelin
