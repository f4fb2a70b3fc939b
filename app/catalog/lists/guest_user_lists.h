#pragma once

#include "app/catalog/lists/user_list_records.h"
#include "app/core/result.h"
#include "app/users/guest/guest_profile.h"
#include "app/users/guest/secure_guest_profile_store.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// One of the guest profile's two stream lists and the failure texts of its
// operations.
struct GuestStreamList {
    std::vector<json::object> GuestProfile::*entries;
    QString saveLabel;
    QString containsLabel;
    QString loadLabel;
    QString removeLabel;

    static const GuestStreamList& watchLater();
    static const GuestStreamList& favorites();
};

// The guest's user lists in the guest profile. Changes and reads are queued
// by the profile store; a change that fails leaves the profile as it was.
// Every operation gives a Result and never throws: any error, a malformed
// entry included, becomes the operation's failure text.
class GuestUserLists {
public:
    explicit GuestUserLists(std::shared_ptr<SecureGuestProfileStore> store);

    // The entry of the same account, type and category keeps its id.
    QCoro::Task<Result<CategoryVisibility>> saveGuestCategoryVisibility(QString accountId, QString categoryId, StreamType contentType, bool isVisible);
    // In stored order.
    QCoro::Task<Result<std::vector<CategoryVisibility>>> loadGuestCategoryVisibility(QString accountId);

    // The entry of the same account, stream and type keeps its id, its
    // creation time and, when none is given, its total duration.
    QCoro::Task<Result<WatchProgress>> saveGuestProgress(QString accountId, std::int64_t duration, std::optional<QString> seriesId,
        QString streamId, StreamType streamType, std::optional<std::int64_t> totalDuration);
    // Newest first.
    QCoro::Task<Result<std::vector<WatchProgress>>> loadGuestProgress(QString accountId);
    QCoro::Task<VoidResult> deleteGuestProgress(QString accountId, QStringList streamIds, StreamType streamType);

    // An entry already in the list comes back unchanged.
    template <class Item>
    QCoro::Task<Result<Item>> saveGuestStreamItem(const GuestStreamList& list, QString accountId, QString streamId, StreamType streamType);
    // Without a type, an entry of any type with that stream id counts.
    QCoro::Task<Result<bool>> containsGuestStreamItem(const GuestStreamList& list, QString accountId, QString streamId,
        std::optional<StreamType> streamType);
    // Newest first.
    template <class Item>
    QCoro::Task<Result<std::vector<Item>>> loadGuestStreamItems(const GuestStreamList& list, QString accountId);
    QCoro::Task<VoidResult> removeGuestStreamItem(const GuestStreamList& list, QString accountId, QString streamId, StreamType streamType);

private:
    std::shared_ptr<SecureGuestProfileStore> store_;
};

extern template QCoro::Task<Result<WatchLaterItem>> GuestUserLists::saveGuestStreamItem<WatchLaterItem>(const GuestStreamList&, QString, QString,
    StreamType);
extern template QCoro::Task<Result<FavoriteItem>> GuestUserLists::saveGuestStreamItem<FavoriteItem>(const GuestStreamList&, QString, QString,
    StreamType);
extern template QCoro::Task<Result<std::vector<WatchLaterItem>>> GuestUserLists::loadGuestStreamItems<WatchLaterItem>(const GuestStreamList&,
    QString);
extern template QCoro::Task<Result<std::vector<FavoriteItem>>> GuestUserLists::loadGuestStreamItems<FavoriteItem>(const GuestStreamList&, QString);

} // namespace tavelin
