#pragma once

#include "app/catalog/lists/user_list_records.h"
#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "platform/backend/backend_client.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// The backend client has no signed-in user: the repositories answer with
// their sign-in texts.
class NotSignedInError : public AppError {
public:
    NotSignedInError() : AppError(QStringLiteral("No signed-in user")) {}
};

// The id of the client's session user; throws NotSignedInError without one.
QString requireSignedInUserId(const BackendClient& client);

// The user lists on the Tavelin service. Every operation works on the rows of
// the signed-in user and throws on any failure: NotSignedInError, the
// client's errors, and AppError for a reply that is not what the table
// gives (a missing or mistyped column, a row of another user).

class CategoryVisibilitySource {
public:
    virtual ~CategoryVisibilitySource() = default;
    // The stored row.
    virtual QCoro::Task<CategoryVisibility> save(QString accountId, QString categoryId, StreamType contentType, bool isVisible) = 0;
    virtual QCoro::Task<std::vector<CategoryVisibility>> load(QString accountId) = 0;
};

class ContinueWatchingSource {
public:
    virtual ~ContinueWatchingSource() = default;
    virtual QCoro::Task<WatchProgress> save(QString accountId, std::int64_t duration, std::optional<QString> seriesId, QString streamId,
        StreamType streamType, std::optional<std::int64_t> totalDuration) = 0;
    // Newest first, at most 200.
    virtual QCoro::Task<std::vector<WatchProgress>> load(QString accountId) = 0;
    virtual QCoro::Task<> remove(QString accountId, QStringList streamIds, StreamType streamType) = 0;
};

// One of the two stream lists (watch later, favourites).
template <class Item>
class StreamListSource {
public:
    virtual ~StreamListSource() = default;
    virtual QCoro::Task<Item> add(QString accountId, QString streamId, StreamType streamType) = 0;
    // Without a type, an entry of any type with that stream id counts.
    virtual QCoro::Task<bool> contains(QString accountId, QString streamId, std::optional<StreamType> streamType) = 0;
    // Newest first.
    virtual QCoro::Task<std::vector<Item>> load(QString accountId) = 0;
    virtual QCoro::Task<> remove(QString accountId, QString streamId, StreamType streamType) = 0;
};

using WatchLaterSource = StreamListSource<WatchLaterItem>;
using FavoritesSource = StreamListSource<FavoriteItem>;

class BackendCategoryVisibilitySource final : public CategoryVisibilitySource {
public:
    BackendCategoryVisibilitySource(std::shared_ptr<BackendClient> client, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<Clock> clock = systemClock());

    QCoro::Task<CategoryVisibility> save(QString accountId, QString categoryId, StreamType contentType, bool isVisible) override;
    QCoro::Task<std::vector<CategoryVisibility>> load(QString accountId) override;

private:
    std::shared_ptr<BackendClient> client_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<Clock> clock_;
};

class BackendContinueWatchingSource final : public ContinueWatchingSource {
public:
    static constexpr int kLoadLimit = 200;

    BackendContinueWatchingSource(std::shared_ptr<BackendClient> client, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<Clock> clock = systemClock());

    QCoro::Task<WatchProgress> save(QString accountId, std::int64_t duration, std::optional<QString> seriesId, QString streamId,
        StreamType streamType, std::optional<std::int64_t> totalDuration) override;
    QCoro::Task<std::vector<WatchProgress>> load(QString accountId) override;
    // Sends nothing for an empty list.
    QCoro::Task<> remove(QString accountId, QStringList streamIds, StreamType streamType) override;

private:
    std::shared_ptr<BackendClient> client_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<Clock> clock_;
};

// A stream list's table ("watch_later" or "favorites"); created_at is left to
// the service.
template <class Item>
class StreamListTable final : public StreamListSource<Item> {
public:
    StreamListTable(std::shared_ptr<BackendClient> client, std::shared_ptr<AppLogger> logger, QString table);

    const QString& table() const { return table_; }
    QString requireUserId() const { return requireSignedInUserId(*client_); }

    QCoro::Task<Item> add(QString accountId, QString streamId, StreamType streamType) override;
    QCoro::Task<bool> contains(QString accountId, QString streamId, std::optional<StreamType> streamType) override;
    QCoro::Task<std::vector<Item>> load(QString accountId) override;
    QCoro::Task<> remove(QString accountId, QString streamId, StreamType streamType) override;

private:
    std::shared_ptr<BackendClient> client_;
    std::shared_ptr<AppLogger> logger_;
    QString table_;
};

extern template class StreamListTable<WatchLaterItem>;
extern template class StreamListTable<FavoriteItem>;

} // namespace tavelin
