/*
 * Keeps a local copy of a table's rows current by combining a full read with the changes heard
 * over the realtime channel. The constructor subscribes, each join starts reload(), and changes
 * that come during the read wait in pending_ until it holds, then go through apply(). loading_
 * decides which way a change takes, and generation_ lets only the latest read write to rows_. The
 * same filter goes into the subscription, the read and the check in apply(), so the three must
 * agree.
 */
#include "platform/backend/row_stream.h"

#include "app/core/app_logger.h"
#include "platform/backend/backend_client.h"

namespace tavelin {

RowStream::RowStream(BackendClient& client, QString table, QStringList primaryKey, std::optional<RowFilter> filter, QObject* parent)
    : QObject(parent), client_(client), table_(std::move(table)), primaryKey_(std::move(primaryKey)), filter_(std::move(filter))
{
    std::optional<QString> wireFilter;
    if (filter_) wireFilter = filter_->column + QStringLiteral("=eq.") + filter_->value;
    channelId_ = client_.realtime().subscribe(table_, wireFilter, this);
}

RowStream::~RowStream()
{
    *alive_ = false;
    // The realtime client holds a plain pointer to this stream, so the channel must be left here,
    // while client_ still exists. Channel ids start at 1; 0 means none.
    if (channelId_ != 0) client_.realtime().unsubscribe(channelId_);
}

void RowStream::onJoined() { reload(); }

QCoro::Task<> RowStream::reload()
{
    retryTimer_.reset();
    // A new join may start a read while an older one is waiting. If the older took generation 3
    // and the newer makes it 4, the older finds 3 != 4 when it resumes and leaves.
    const int generation = ++generation_;
    std::weak_ptr<bool> alive = alive_;
    loading_ = true;
    pending_.clear();
    json::value rows;
    QString error;
    try {
        TableQuery query = client_.from(table_).select();
        if (filter_) query.eq(filter_->column, filter_->value);
        rows = co_await query.execute();
        if (!rows.is_array()) error = QStringLiteral("The rows of ") + table_ + QStringLiteral(" are not a list");
    } catch (const std::exception& failure) {
        error = describeException(failure);
    }
    // alive is tested first, because generation_ can only be read while the stream exists.
    if (alive.expired() || generation != generation_) co_return;
    if (!error.isEmpty()) {
        // Changes keep waiting (loading_ stays set) until a read holds.
        const Milliseconds wait = RealtimeClient::kReconnectDelays[std::min(readFailures_, RealtimeClient::kReconnectDelays.size() - 1)];
        // The first failure waits at index 0 (1000 ms), the fourth and later at index 3 (10000
        // ms). A new join does not set the count back, only a read that holds.
        ++readFailures_;
        retryTimer_ = client_.scheduler()->singleShot(wait, [this, alive, generation] {
            if (alive.expired() || generation != generation_) return;
            reload();
        });
        report(QStringLiteral("reading the rows failed, trying again in ") + QString::number(wait.count()) + QStringLiteral(" ms: ") + error);
        co_return;
    }
    loading_ = false;
    readFailures_ = 0;
    rows_ = std::move(rows.get_array());
    // Changes heard while the rows were read may be older or newer than the
    // read; applying them by primary key again is harmless either way.
    for (const auto& change : std::exchange(pending_, {})) apply(change);
    Q_EMIT rowsChanged(rows_);
}

void RowStream::onChange(const json::object& change)
{
    Q_EMIT changeHeard();
    if (loading_) {
        pending_.push_back(change);
        return;
    }
    apply(change);
    Q_EMIT rowsChanged(rows_);
}

void RowStream::apply(const json::object& change)
{
    const auto* typeValue = change.if_contains("type");
    const QString type = typeValue && typeValue->is_string() ? fromJsonString(typeValue->get_string()) : QString();
    const auto rowOf = [&](std::string_view key) -> const json::object* {
        const auto* value = change.if_contains(key);
        return value && value->is_object() ? &value->get_object() : nullptr;
    };
    const json::object* record = rowOf("record");
    const json::object* old = rowOf("old_record");
    const json::object* key = type == u"DELETE" ? (old ? old : record) : record;
    if (!key) return;

    auto found = std::find_if(rows_.begin(), rows_.end(), [&](const json::value& row) {
        return row.is_object() && samePrimaryKey(row.get_object(), *key);
    });
    // The order of this test matters: a DELETE may come without a record to dereference. An update
    // can also carry a row out of the filter: with status=open, a record now saying done removes
    // the row.
    if (type == u"DELETE" || !matchesFilter(*record)) {
        if (found != rows_.end()) rows_.erase(found);
        return;
    }
    if (found != rows_.end()) {
        *found = *record;
    } else {
        rows_.push_back(*record);
    }
}

bool RowStream::matchesFilter(const json::object& row) const
{
    if (!filter_) return true;
    const auto* value = row.if_contains(toJsonString(filter_->column));
    return value && jsonScalarText(*value) == filter_->value;
}

bool RowStream::samePrimaryKey(const json::object& a, const json::object& b) const
{
    // Values are compared as JSON, so the number 5 and the string "5" differ. An empty key list
    // matches no row.
    for (const QString& column : primaryKey_) {
        const json::string key = toJsonString(column);
        const auto* left = a.if_contains(key);
        const auto* right = b.if_contains(key);
        if (!left || !right || *left != *right) return false;
    }
    return !primaryKey_.isEmpty();
}

void RowStream::onChannelDown(const QString& reason)
{
    // The join that follows reads the rows afresh; a read still waiting to
    // be tried again would only come first.
    retryTimer_.reset();
    report(QStringLiteral("the channel is down, joining again: ") + reason);
}

void RowStream::report(const QString& error)
{
    AppLogger().logError(QStringLiteral("Realtime feed of ") + table_ + QStringLiteral(": ") + error, QStringLiteral("RowStream"));
    Q_EMIT failed(error);
}

} // namespace tavelin
