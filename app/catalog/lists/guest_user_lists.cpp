/*
 * Each operation on the guest's lists takes the same path: it builds a function over the guest
 * profile, hands it to the store's update or read, and runs both inside a guard that turns a
 * failure into the operation's label. Entries are kept as raw JSON objects and become records only
 * once they match, so the searches compare JSON members directly. A change looks up its entry and
 * writes it within one store update, so no other queued change can come in between. The
 * watch-later and favourites operations share their code and differ only in the GuestStreamList
 * they are given.
 */
#include "app/catalog/lists/guest_user_lists.h"

#include "app/users/guest/guest_session_repository.h"

#include <algorithm>

// Profile readers and changes are named before they are awaited: g++ 12
// destroys a lambda temporary inside a co_await expression twice.

namespace tavelin {
namespace {

// A missing member or one that is not a string counts as no match instead of an error, so a
// damaged entry is passed over by searches and removals.
bool hasText(const json::object& entry, std::string_view key, const QString& value)
{
    const json::value* member = entry.if_contains(key);
    return member && member->is_string() && fromJsonString(member->get_string()) == value;
}

// The identity of a stream entry is account, stream id and type together, since the same stream id
// may occur under several types. Without a type the last part is not checked, and the first entry
// with that stream id matches.
bool isStreamEntry(const json::object& entry, const QString& accountId, const QString& streamId, std::optional<StreamType> streamType)
{
    return hasText(entry, "account_id", accountId) && hasText(entry, "stream_id", streamId)
        && (!streamType || hasText(entry, "stream_type", wireText(*streamType)));
}

// Filters by account before parsing, so a malformed entry of another account cannot fail this
// load. An entry of the account itself that cannot be parsed makes the whole load fail; it is not
// left out. The result keeps the stored order.
template <class Record>
std::vector<Record> accountEntries(const std::vector<json::object>& entries, const QString& accountId)
{
    std::vector<Record> records;
    for (const json::object& entry : entries) {
        if (hasText(entry, "account_id", accountId)) records.push_back(Record::fromGuestJson(entry));
    }
    return records;
}

} // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// member pointer selects which vector of the profile the shared stream operations work on.
const GuestStreamList& GuestStreamList::watchLater()
{
    static const GuestStreamList list{&GuestProfile::watchLater, QStringLiteral("Failed to save guest watch later"),
        QStringLiteral("Failed to inspect guest watch later"), QStringLiteral("Failed to load guest watch later"),
        QStringLiteral("Failed to remove guest watch later")};
    return list;
}

const GuestStreamList& GuestStreamList::favorites()
{
    static const GuestStreamList list{&GuestProfile::favorites, QStringLiteral("Failed to save guest favorite"),
        QStringLiteral("Failed to inspect guest favorite"), QStringLiteral("Failed to load guest favorites"),
        QStringLiteral("Failed to remove guest favorite")};
    return list;
}

GuestUserLists::GuestUserLists(std::shared_ptr<SecureGuestProfileStore> store) : store_(std::move(store)) {}

// Updates the matching entry in place, so it keeps its position in the stored order, or appends a
// new one. Nothing alters the vector between the search and the write, which keeps the iterator
// valid.
QCoro::Task<Result<CategoryVisibility>> GuestUserLists::saveGuestCategoryVisibility(QString accountId, QString categoryId,
    StreamType contentType, bool isVisible)
{
    return GuestSessionRepositoryImpl::runGuarded<CategoryVisibility>(QStringLiteral("Failed to save guest category preference"),
        [this, accountId, categoryId, contentType, isVisible]() -> QCoro::Task<CategoryVisibility> {
            // A plain pointer for the change to capture. The coroutine waits for the update to
            // finish and store_ holds the store meanwhile, so this object must outlive the
            // returned task.
            SecureGuestProfileStore* store = store_.get();
            std::function<CategoryVisibility(GuestProfile&)> change = [=](GuestProfile& profile) {
                auto& entries = profile.categoryVisibility;
                const auto existing = std::find_if(entries.begin(), entries.end(), [&](const json::object& entry) {
                    return hasText(entry, "account_id", accountId) && hasText(entry, "content_type", wireText(contentType))
                        && hasText(entry, "category_id", categoryId);
                });
                CategoryVisibility record;
                // The old id has to be read here, before the entry is overwritten below.
                record.id = existing != entries.end() ? requireJsonText(*existing, "id") : store->newGuestEntryId();
                record.accountId = accountId;
                record.contentType = contentType;
                record.categoryId = categoryId;
                record.isVisible = isVisible;
                if (existing != entries.end()) {
                    *existing = record.toGuestJson();
                } else {
                    entries.push_back(record.toGuestJson());
                }
                return record;
            };
            co_return co_await store_->update<CategoryVisibility>(std::move(change));
        });
}

// Gives an empty list, not a failure, when the account has no entries.
QCoro::Task<Result<std::vector<CategoryVisibility>>> GuestUserLists::loadGuestCategoryVisibility(QString accountId)
{
    using Records = std::vector<CategoryVisibility>;
    return GuestSessionRepositoryImpl::runGuarded<Records>(QStringLiteral("Failed to load guest category preferences"),
        [this, accountId]() -> QCoro::Task<Records> {
            std::function<Records(const GuestProfile&)> read = [accountId](const GuestProfile& profile) {
                return accountEntries<CategoryVisibility>(profile.categoryVisibility, accountId);
            };
            co_return co_await store_->read<Records>(std::move(read));
        });
}

// Keeps one progress entry per account, stream and type. The record is rebuilt in full on each
// save: the id, the creation time and possibly the total come from the old entry, and the rest
// from the arguments.
QCoro::Task<Result<WatchProgress>> GuestUserLists::saveGuestProgress(QString accountId, std::int64_t duration, std::optional<QString> seriesId,
    QString streamId, StreamType streamType, std::optional<std::int64_t> totalDuration)
{
    return GuestSessionRepositoryImpl::runGuarded<WatchProgress>(QStringLiteral("Failed to save guest progress"),
        [this, accountId, duration, seriesId, streamId, streamType, totalDuration]() -> QCoro::Task<WatchProgress> {
            SecureGuestProfileStore* store = store_.get();
            std::function<WatchProgress(GuestProfile&)> change = [=](GuestProfile& profile) {
                auto& entries = profile.continueWatching;
                const auto existing = std::find_if(entries.begin(), entries.end(),
                    [&](const json::object& entry) { return isStreamEntry(entry, accountId, streamId, streamType); });
                // Read once, so a new entry has exactly equal creation and update times.
                const Instant now = store->now().toLocal();
                WatchProgress record;
                if (existing != entries.end()) {
                    // The whole old entry is parsed, so a malformed one fails the save and is not
                    // silently replaced.
                    const WatchProgress old = WatchProgress::fromGuestJson(*existing);
                    record.id = old.id;
                    record.createdAt = old.createdAt;
                    // A stored total of 3600 survives a save without a total, while a save with
                    // 5400 replaces it.
                    record.totalDuration = totalDuration ? totalDuration : old.totalDuration;
                } else {
                    record.id = store->newGuestEntryId();
                    record.createdAt = now;
                    record.totalDuration = totalDuration;
                }
                record.accountId = accountId;
                record.streamId = streamId;
                record.streamType = streamType;
                // Taken as given, unlike the total: a save without a series id clears the stored
                // one.
                record.seriesId = seriesId;
                record.duration = duration;
                record.updatedAt = now;
                if (existing != entries.end()) {
                    *existing = record.toGuestJson();
                } else {
                    entries.push_back(record.toGuestJson());
                }
                return record;
            };
            co_return co_await store_->update<WatchProgress>(std::move(change));
        });
}

// Stored order is not time order, because a repeated save rewrites its entry in place; hence the
// sort on each load.
QCoro::Task<Result<std::vector<WatchProgress>>> GuestUserLists::loadGuestProgress(QString accountId)
{
    using Records = std::vector<WatchProgress>;
    return GuestSessionRepositoryImpl::runGuarded<Records>(QStringLiteral("Failed to load guest progress"),
        [this, accountId]() -> QCoro::Task<Records> {
            std::function<Records(const GuestProfile&)> read = [accountId](const GuestProfile& profile) {
                Records records = accountEntries<WatchProgress>(profile.continueWatching, accountId);
                // The sort is stable, so entries that compare equal stay in stored order and the
                // list does not change between loads.
                std::stable_sort(records.begin(), records.end(), &WatchProgress::compareNewestFirst);
                return records;
            };
            co_return co_await store_->read<Records>(std::move(read));
        });
}

// Removes several streams of one type in a single update, so the episodes of a series go together
// or, on failure, not at all. An empty id list removes nothing and still succeeds.
QCoro::Task<VoidResult> GuestUserLists::deleteGuestProgress(QString accountId, QStringList streamIds, StreamType streamType)
{
    return GuestSessionRepositoryImpl::runGuardedVoid(QStringLiteral("Failed to delete guest progress"),
        [this, accountId, streamIds, streamType]() -> QCoro::Task<> {
            std::function<bool(GuestProfile&)> change = [=](GuestProfile& profile) {
                // Every match goes, duplicates included. Ids with no entry are ignored.
                std::erase_if(profile.continueWatching, [&](const json::object& entry) {
                    return hasText(entry, "account_id", accountId) && hasText(entry, "stream_type", wireText(streamType))
                        && std::any_of(streamIds.begin(), streamIds.end(), [&](const QString& id) { return hasText(entry, "stream_id", id); });
                });
                // The value carries no information, as it is true even when nothing matched; the
                // caller sees only success or failure.
                return true;
            };
            co_await store_->update<bool>(std::move(change));
        });
}

// Adding is idempotent: a second save of the same stream gives back the first entry with its id
// and creation time, so it does not move up in a newest-first list.
template <class Item>
QCoro::Task<Result<Item>> GuestUserLists::saveGuestStreamItem(const GuestStreamList& list, QString accountId, QString streamId, StreamType streamType)
{
    // The member pointer is copied out so that the coroutine, which may run on after this function
    // returns, does not depend on the caller's list reference.
    const auto entries = list.entries;
    return GuestSessionRepositoryImpl::runGuarded<Item>(list.saveLabel,
        [this, entries, accountId, streamId, streamType]() -> QCoro::Task<Item> {
            SecureGuestProfileStore* store = store_.get();
            std::function<Item(GuestProfile&)> change = [=](GuestProfile& profile) {
                auto& stored = profile.*entries;
                const auto existing = std::find_if(stored.begin(), stored.end(),
                    [&](const json::object& entry) { return isStreamEntry(entry, accountId, streamId, streamType); });
                // Returning here leaves the vector untouched, though the call still goes through
                // the store's update.
                if (existing != stored.end()) return Item::fromGuestJson(*existing);
                Item item;
                item.id = store->newGuestEntryId();
                item.accountId = accountId;
                item.streamId = streamId;
                item.streamType = streamType;
                item.createdAt = store->now().toLocal();
                stored.push_back(streamListItemToGuestJson(item));
                return item;
            };
            co_return co_await store_->update<Item>(std::move(change));
        });
}

// Works on the raw entries without parsing them, so an entry with other malformed members still
// counts as long as its account, stream id and, if asked for, type match.
QCoro::Task<Result<bool>> GuestUserLists::containsGuestStreamItem(const GuestStreamList& list, QString accountId, QString streamId,
    std::optional<StreamType> streamType)
{
    const auto entries = list.entries;
    return GuestSessionRepositoryImpl::runGuarded<bool>(list.containsLabel,
        [this, entries, accountId, streamId, streamType]() -> QCoro::Task<bool> {
            std::function<bool(const GuestProfile&)> read = [=](const GuestProfile& profile) {
                const auto& stored = profile.*entries;
                return std::any_of(stored.begin(), stored.end(),
                    [&](const json::object& entry) { return isStreamEntry(entry, accountId, streamId, streamType); });
            };
            co_return co_await store_->read<bool>(std::move(read));
        });
}

// Item must be the record type that belongs to the list, because the entries are parsed as Item
// whatever list is passed.
template <class Item>
QCoro::Task<Result<std::vector<Item>>> GuestUserLists::loadGuestStreamItems(const GuestStreamList& list, QString accountId)
{
    using Items = std::vector<Item>;
    const auto entries = list.entries;
    return GuestSessionRepositoryImpl::runGuarded<Items>(list.loadLabel, [this, entries, accountId]() -> QCoro::Task<Items> {
        std::function<Items(const GuestProfile&)> read = [=](const GuestProfile& profile) {
            Items items = accountEntries<Item>(profile.*entries, accountId);
            // Items that compare equal keep their stored order.
            std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return compareNewestFirst(a, b); });
            return items;
        };
        co_return co_await store_->read<Items>(std::move(read));
    });
}

// Succeeds whether or not the stream was in the list, so removing twice does no harm.
QCoro::Task<VoidResult> GuestUserLists::removeGuestStreamItem(const GuestStreamList& list, QString accountId, QString streamId, StreamType streamType)
{
    const auto entries = list.entries;
    return GuestSessionRepositoryImpl::runGuardedVoid(list.removeLabel, [this, entries, accountId, streamId, streamType]() -> QCoro::Task<> {
        std::function<bool(GuestProfile&)> change = [=](GuestProfile& profile) {
            // The type is always given here, so the same stream id under another type stays.
            std::erase_if(profile.*entries, [&](const json::object& entry) { return isStreamEntry(entry, accountId, streamId, streamType); });
            return true;
        };
        co_await store_->update<bool>(std::move(change));
    });
}

// The template bodies are visible only in this source file, so each record type needs an
// instantiation here to match its extern declaration in the header. Another type without one would
// fail to link.
template QCoro::Task<Result<WatchLaterItem>> GuestUserLists::saveGuestStreamItem<WatchLaterItem>(const GuestStreamList&, QString, QString, StreamType);
template QCoro::Task<Result<FavoriteItem>> GuestUserLists::saveGuestStreamItem<FavoriteItem>(const GuestStreamList&, QString, QString, StreamType);
template QCoro::Task<Result<std::vector<WatchLaterItem>>> GuestUserLists::loadGuestStreamItems<WatchLaterItem>(const GuestStreamList&, QString);
template QCoro::Task<Result<std::vector<FavoriteItem>>> GuestUserLists::loadGuestStreamItems<FavoriteItem>(const GuestStreamList&, QString);

} // namespace tavelin
