/*
 * Puts one face on user lists that have two homes: a repository holds a backend source and the
 * guest lists, with a UserListRouting to pick between them. The routing asks the guest session
 * first, awaits one of two supplied tasks and hands back a Result, so exceptions thrown by the
 * sources become failures. Watch later and favourites share one template and differ in the item
 * type and in what their constructors supply. No call takes a user id, because the backend sources
 * read it from the client's session.
 */
#pragma once

#include "app/catalog/lists/guest_user_lists.h"
#include "app/catalog/lists/user_list_sources.h"
#include "app/core/app_logger.h"
#include "app/core/result.h"
#include "app/users/guest/guest_session_repository.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace tavelin {

// Decides on every call where a user list lives: in the guest profile while
// the session is a guest session, otherwise in the signed-in user's table.
// Errors become the operation's failure text (or the sign-in text when
// nobody is signed in); the full error only reaches the log.
class UserListRouting {
public:
    UserListRouting(std::shared_ptr<GuestSessionRepository> guestSession, std::shared_ptr<AppLogger> logger, QString tag, QString signInText);

    // The two callables differ in shape: guest already yields a Result, while backend yields a
    // bare T and reports trouble by throwing.
    template <class T>
    QCoro::Task<Result<T>> run(QString label, std::function<QCoro::Task<Result<T>>()> guest, std::function<QCoro::Task<T>()> backend);
    // Separate from run because a void backend task has no value to wrap in a success.
    QCoro::Task<VoidResult> runVoid(QString label, std::function<QCoro::Task<VoidResult>()> guest, std::function<QCoro::Task<>()> backend);

    const QString& signInText() const { return signInText_; }

private:
    // Logs the error and gives the failure the caller sees.
    Failure failureOf(const QString& label, const std::exception_ptr& error) const;

    std::shared_ptr<GuestSessionRepository> guestSession_;
    std::shared_ptr<AppLogger> logger_;
    QString tag_;
    QString signInText_;
};

// The callables are taken by value so that they live in this coroutine's frame until it ends. A
// lambda that is itself a coroutine reads its captures from the closure object, so passing
// references here could leave a suspended task with dead captures.
template <class T>
QCoro::Task<Result<T>> UserListRouting::run(QString label, std::function<QCoro::Task<Result<T>>()> guest, std::function<QCoro::Task<T>()> backend)
{
    // Empty until a branch has run, so T needs no default constructor.
    std::optional<Result<T>> result;
    std::exception_ptr error;
    try {
        const Result<bool> isGuest = co_await guestSession_->isGuestSession();
        if (!isGuest.isSuccess()) {
            // A failed lookup runs neither task, since the home of the list is unknown. Its own
            // error is passed on, with the label standing in when it carries none.
            result.emplace(Result<T>::failure(isGuest.error().value_or(Failure(label))));
        } else if (*isGuest.value()) {
            // A failure that the guest task returns goes to the caller unchanged; failureOf is
            // used only for what is thrown.
            auto running = guest();
            result.emplace(co_await running);
        } else {
            auto running = backend();
            result.emplace(Result<T>::success(co_await running));
        }
    } catch (...) {
        // Covers the session lookup as well as both tasks.
        error = std::current_exception();
    }
    if (error) co_return Result<T>::failure(failureOf(label, error));
    // Without an error the result is filled, because each of the three branches either fills it or
    // throws.
    co_return std::move(*result);
}

class CategoryVisibilityRepository {
public:
    CategoryVisibilityRepository(std::shared_ptr<CategoryVisibilitySource> source, std::shared_ptr<GuestSessionRepository> guestSession,
        std::shared_ptr<GuestUserLists> guestLists, std::shared_ptr<AppLogger> logger);

    QCoro::Task<Result<CategoryVisibility>> save(QString accountId, QString categoryId, StreamType contentType, bool isVisible);
    QCoro::Task<Result<std::vector<CategoryVisibility>>> load(QString accountId);

private:
    std::shared_ptr<CategoryVisibilitySource> source_;
    std::shared_ptr<GuestUserLists> guestLists_;
    UserListRouting routing_;
};

class ContinueWatchingRepository {
public:
    ContinueWatchingRepository(std::shared_ptr<ContinueWatchingSource> source, std::shared_ptr<GuestSessionRepository> guestSession,
        std::shared_ptr<GuestUserLists> guestLists, std::shared_ptr<AppLogger> logger);

    QCoro::Task<Result<WatchProgress>> save(QString accountId, std::int64_t duration, std::optional<QString> seriesId, QString streamId,
        StreamType streamType, std::optional<std::int64_t> totalDuration);
    // Newest first.
    QCoro::Task<Result<std::vector<WatchProgress>>> load(QString accountId);
    // One stream type applies to all the ids in the call.
    QCoro::Task<VoidResult> remove(QString accountId, QStringList streamIds, StreamType streamType);

private:
    std::shared_ptr<ContinueWatchingSource> source_;
    std::shared_ptr<GuestUserLists> guestLists_;
    UserListRouting routing_;
};

// The texts of one stream-list repository.
struct StreamListTexts {
    // Kept apart from the operation texts because a missing sign-in gets the same answer whichever
    // operation was asked for.
    QString signIn;
    QString add;
    QString check;
    QString load;
    QString remove;
};

// Watch later and favourites: the same operations over their own table and
// guest list.
template <class Item>
class StreamListRepository {
public:
    // The guest list is kept by reference, so the object passed here must outlive the repository.
    StreamListRepository(std::shared_ptr<StreamListSource<Item>> source, std::shared_ptr<GuestSessionRepository> guestSession,
        std::shared_ptr<GuestUserLists> guestLists, std::shared_ptr<AppLogger> logger, const GuestStreamList& guestList, StreamListTexts texts,
        QString tag);
    virtual ~StreamListRepository() = default;

    // The stored entry; an entry already there comes back as it is.
    QCoro::Task<Result<Item>> add(QString accountId, QString streamId, StreamType streamType);
    // Leaving out the type asks about the stream id under any type.
    QCoro::Task<Result<bool>> contains(QString accountId, QString streamId, std::optional<StreamType> streamType = std::nullopt);
    // Newest first.
    QCoro::Task<Result<std::vector<Item>>> load(QString accountId);
    QCoro::Task<VoidResult> remove(QString accountId, QString streamId, StreamType streamType);

private:
    std::shared_ptr<StreamListSource<Item>> source_;
    std::shared_ptr<GuestUserLists> guestLists_;
    const GuestStreamList& guestList_;
    StreamListTexts texts_;
    UserListRouting routing_;
};

// The member bodies are not in this header, so an Item type beyond these two also needs its own
// explicit instantiation.
extern template class StreamListRepository<WatchLaterItem>;
extern template class StreamListRepository<FavoriteItem>;

class WatchLaterRepository final : public StreamListRepository<WatchLaterItem> {
public:
    // Takes no guest list, texts or tag; the constructor has to supply them to the base itself.
    WatchLaterRepository(std::shared_ptr<WatchLaterSource> source, std::shared_ptr<GuestSessionRepository> guestSession,
        std::shared_ptr<GuestUserLists> guestLists, std::shared_ptr<AppLogger> logger);
};

class FavoritesRepository final : public StreamListRepository<FavoriteItem> {
public:
    FavoritesRepository(std::shared_ptr<FavoritesSource> source, std::shared_ptr<GuestSessionRepository> guestSession,
        std::shared_ptr<GuestUserLists> guestLists, std::shared_ptr<AppLogger> logger);
};

} // namespace tavelin
