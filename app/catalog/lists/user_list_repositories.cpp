/*
 * Sends each user-list operation either to the guest's lists or to the service source, depending
 * on whether the session is a guest one. A repository method wraps both ways of doing the work in
 * functions and hands them, with a failure text, to its UserListRouting, which makes the choice.
 * The guest side answers with a result that can itself be a failure, while the service side
 * returns a bare value or throws. Watch later and favourites share StreamListRepository and differ
 * in the source, guest list, texts and log tag they give it.
 */
#include "app/catalog/lists/user_list_repositories.h"

#include "app/core/errors.h"
#include "app/core/type_name.h"

namespace tavelin {

// The tag marks this repository's log lines. The sign-in text replaces an operation's own failure
// text when the error is a NotSignedInError.
UserListRouting::UserListRouting(std::shared_ptr<GuestSessionRepository> guestSession, std::shared_ptr<AppLogger> logger, QString tag,
    QString signInText)
    : guestSession_(std::move(guestSession)), logger_(std::move(logger)), tag_(std::move(tag)), signInText_(std::move(signInText))
{
}

// Runs an operation that yields no value and reports its errors as a failed result. The label
// serves both as the log prefix and as the fallback failure text. The parameters are taken by
// value so that they live in the coroutine across its suspensions: a caller such as
// ContinueWatchingRepository::remove returns the task without awaiting it, and its own locals are
// gone by then.
QCoro::Task<VoidResult> UserListRouting::runVoid(QString label, std::function<QCoro::Task<VoidResult>()> guest, std::function<QCoro::Task<>()> backend)
{
    std::optional<VoidResult> result;
    std::exception_ptr error;
    try {
        const Result<bool> isGuest = co_await guestSession_->isGuestSession();
        // When the session check itself fails, neither function is started, since the right side
        // is unknown. The check's own error is passed on, and the label stands in only if there is
        // none.
        if (!isGuest.isSuccess()) {
            result.emplace(VoidResult::failure(isGuest.error().value_or(Failure(label))));
        } else if (*isGuest.value()) {
            auto running = guest();
            // The guest's result is passed on unchanged, so a failure it reports keeps its own
            // text and is not logged here.
            result.emplace(co_await running);
        } else {
            auto running = backend();
            co_await running;
            // The service call has no result to inspect; getting past the await without an
            // exception is what counts as success.
            result.emplace(VoidResult::success());
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) co_return VoidResult::failure(failureOf(label, error));
    // Without an error, one of the three branches above has filled the result, so it can be
    // dereferenced.
    co_return std::move(*result);
}

// Turns a caught exception into the text to show. The details go to the log only; the returned
// Failure carries either the sign-in text or the label. The error must not be null, because it is
// rethrown below.
Failure UserListRouting::failureOf(const QString& label, const std::exception_ptr& error) const
{
    logger_->logError(label + QStringLiteral(": ") + describeException(error), tag_);
    try {
        // An exception_ptr cannot be inspected directly, so it is rethrown to let the handlers
        // choose by type. The second handler takes everything else, so the rethrown exception does
        // not leave this function.
        std::rethrow_exception(error);
    } catch (const NotSignedInError&) {
        return Failure(signInText_);
    } catch (...) {
        // Any other error: the operation's own text, already logged above.
    }
    return Failure(label);
}

// The guest session and the logger are moved on into the routing; this class keeps only the two
// places the data can come from.
CategoryVisibilityRepository::CategoryVisibilityRepository(std::shared_ptr<CategoryVisibilitySource> source,
    std::shared_ptr<GuestSessionRepository> guestSession, std::shared_ptr<GuestUserLists> guestLists, std::shared_ptr<AppLogger> logger)
    : source_(std::move(source)), guestLists_(std::move(guestLists)),
      routing_(std::move(guestSession), std::move(logger), typeNameOf<CategoryVisibilityRepository>(),
          QStringLiteral("You need to sign in to customize categories"))
{
}

QCoro::Task<Result<CategoryVisibility>> CategoryVisibilityRepository::save(QString accountId, QString categoryId, StreamType contentType, bool isVisible)
{
    // The arguments are captured by copy because save returns a task that may still be running
    // after its own parameters are gone. The source and the guest lists are reached through this,
    // so the repository must outlive the task.
    std::function<QCoro::Task<Result<CategoryVisibility>>()> guest = [=, this] {
        return guestLists_->saveGuestCategoryVisibility(accountId, categoryId, contentType, isVisible);
    };
    // Yields the bare record, so a failure on this side can only arrive as an exception.
    std::function<QCoro::Task<CategoryVisibility>()> backend = [=, this] { return source_->save(accountId, categoryId, contentType, isVisible); };
    return routing_.run<CategoryVisibility>(QStringLiteral("Failed to save category visibility"), std::move(guest), std::move(backend));
}

QCoro::Task<Result<std::vector<CategoryVisibility>>> CategoryVisibilityRepository::load(QString accountId)
{
    using Records = std::vector<CategoryVisibility>;
    std::function<QCoro::Task<Result<Records>>()> guest = [=, this] { return guestLists_->loadGuestCategoryVisibility(accountId); };
    std::function<QCoro::Task<Records>()> backend = [=, this] { return source_->load(accountId); };
    // Record lists go through the same routing as single records; only the type argument and the
    // text differ.
    return routing_.run<Records>(QStringLiteral("Failed to load category visibility"), std::move(guest), std::move(backend));
}

ContinueWatchingRepository::ContinueWatchingRepository(std::shared_ptr<ContinueWatchingSource> source,
    std::shared_ptr<GuestSessionRepository> guestSession, std::shared_ptr<GuestUserLists> guestLists, std::shared_ptr<AppLogger> logger)
    : source_(std::move(source)), guestLists_(std::move(guestLists)),
      routing_(std::move(guestSession), std::move(logger), typeNameOf<ContinueWatchingRepository>(),
          QStringLiteral("You need to sign in to track your progress"))
{
}

// The series id comes before the stream id. A plain QString converts to the optional, so a call
// that swaps two plain ids would still compile.
QCoro::Task<Result<WatchProgress>> ContinueWatchingRepository::save(QString accountId, std::int64_t duration, std::optional<QString> seriesId,
    QString streamId, StreamType streamType, std::optional<std::int64_t> totalDuration)
{
    std::function<QCoro::Task<Result<WatchProgress>>()> guest = [=, this] {
        return guestLists_->saveGuestProgress(accountId, duration, seriesId, streamId, streamType, totalDuration);
    };
    std::function<QCoro::Task<WatchProgress>()> backend = [=, this] {
        return source_->save(accountId, duration, seriesId, streamId, streamType, totalDuration);
    };
    return routing_.run<WatchProgress>(QStringLiteral("Failed to save continue watching"), std::move(guest), std::move(backend));
}

QCoro::Task<Result<std::vector<WatchProgress>>> ContinueWatchingRepository::load(QString accountId)
{
    using Records = std::vector<WatchProgress>;
    std::function<QCoro::Task<Result<Records>>()> guest = [=, this] { return guestLists_->loadGuestProgress(accountId); };
    std::function<QCoro::Task<Records>()> backend = [=, this] { return source_->load(accountId); };
    return routing_.run<Records>(QStringLiteral("Failed to load continue watching"), std::move(guest), std::move(backend));
}

// One stream type applies to all the ids, so entries of different types need one call per type.
// There is no record to give back, hence runVoid.
QCoro::Task<VoidResult> ContinueWatchingRepository::remove(QString accountId, QStringList streamIds, StreamType streamType)
{
    std::function<QCoro::Task<VoidResult>()> guest = [=, this] { return guestLists_->deleteGuestProgress(accountId, streamIds, streamType); };
    std::function<QCoro::Task<>()> backend = [=, this] { return source_->remove(accountId, streamIds, streamType); };
    return routing_.runVoid(QStringLiteral("Failed to delete continue watching"), std::move(guest), std::move(backend));
}

// The routing gets its sign-in text from the member texts_, because the parameter has already been
// moved from. This relies on texts_ being declared before routing_ in the class, since members are
// initialised in declaration order.
template <class Item>
StreamListRepository<Item>::StreamListRepository(std::shared_ptr<StreamListSource<Item>> source, std::shared_ptr<GuestSessionRepository> guestSession,
    std::shared_ptr<GuestUserLists> guestLists, std::shared_ptr<AppLogger> logger, const GuestStreamList& guestList, StreamListTexts texts, QString tag)
    : source_(std::move(source)), guestLists_(std::move(guestLists)), guestList_(guestList), texts_(std::move(texts)),
      routing_(std::move(guestSession), std::move(logger), std::move(tag), texts_.signIn)
{
}

template <class Item>
QCoro::Task<Result<Item>> StreamListRepository<Item>::add(QString accountId, QString streamId, StreamType streamType)
{
    std::function<QCoro::Task<Result<Item>>()> guest = [=, this] {
        // guestList_ tells the guest side which of the lists to write to, and Item which record
        // type to return.
        return guestLists_->template saveGuestStreamItem<Item>(guestList_, accountId, streamId, streamType);
    };
    std::function<QCoro::Task<Item>()> backend = [=, this] { return source_->add(accountId, streamId, streamType); };
    return routing_.template run<Item>(texts_.add, std::move(guest), std::move(backend));
}

// A value of false means the stream was looked up and not found, while a lookup that failed is a
// failed result, so callers must check for success before reading the value. An absent stream type
// is handed to both sides as it is, not replaced by a default.
template <class Item>
QCoro::Task<Result<bool>> StreamListRepository<Item>::contains(QString accountId, QString streamId, std::optional<StreamType> streamType)
{
    std::function<QCoro::Task<Result<bool>>()> guest = [=, this] {
        return guestLists_->containsGuestStreamItem(guestList_, accountId, streamId, streamType);
    };
    std::function<QCoro::Task<bool>()> backend = [=, this] { return source_->contains(accountId, streamId, streamType); };
    return routing_.template run<bool>(texts_.check, std::move(guest), std::move(backend));
}

template <class Item>
QCoro::Task<Result<std::vector<Item>>> StreamListRepository<Item>::load(QString accountId)
{
    using Items = std::vector<Item>;
    // The same guestList_ is used for adding, checking, loading and removing, which keeps one
    // repository on one guest list.
    std::function<QCoro::Task<Result<Items>>()> guest = [=, this] { return guestLists_->template loadGuestStreamItems<Item>(guestList_, accountId); };
    std::function<QCoro::Task<Items>()> backend = [=, this] { return source_->load(accountId); };
    return routing_.template run<Items>(texts_.load, std::move(guest), std::move(backend));
}

template <class Item>
QCoro::Task<VoidResult> StreamListRepository<Item>::remove(QString accountId, QString streamId, StreamType streamType)
{
    std::function<QCoro::Task<VoidResult>()> guest = [=, this] {
        return guestLists_->removeGuestStreamItem(guestList_, accountId, streamId, streamType);
    };
    // The service side returns nothing on removal, so the caller does not learn from a success
    // whether the stream was in the list.
    std::function<QCoro::Task<>()> backend = [=, this] { return source_->remove(accountId, streamId, streamType); };
    return routing_.runVoid(texts_.remove, std::move(guest), std::move(backend));
}

// The member bodies are in this source file, so other files can link only against the item types
// instantiated here. A further list with its own item type needs a line of its own.
template class StreamListRepository<WatchLaterItem>;
template class StreamListRepository<FavoriteItem>;

// The five texts are matched by position: sign in, add, check, load, remove. All are QString, so a
// wrong order would compile and show the wrong message. The tag names this class rather than the
// shared template, which keeps the log lines of the two lists apart.
WatchLaterRepository::WatchLaterRepository(std::shared_ptr<WatchLaterSource> source, std::shared_ptr<GuestSessionRepository> guestSession,
    std::shared_ptr<GuestUserLists> guestLists, std::shared_ptr<AppLogger> logger)
    : StreamListRepository(std::move(source), std::move(guestSession), std::move(guestLists), std::move(logger), GuestStreamList::watchLater(),
          StreamListTexts{QStringLiteral("You need to sign in to use your watch later list"), QStringLiteral("Failed to add to watch later"),
              QStringLiteral("Failed to check watch later"), QStringLiteral("Failed to load watch later list"),
              QStringLiteral("Failed to remove from watch later")},
          typeNameOf<WatchLaterRepository>())
{
}

// Must pair the favourites source with the favourites guest list; the guest list is not tied to
// the item type by the constructor, so a mix-up there would compile.
FavoritesRepository::FavoritesRepository(std::shared_ptr<FavoritesSource> source, std::shared_ptr<GuestSessionRepository> guestSession,
    std::shared_ptr<GuestUserLists> guestLists, std::shared_ptr<AppLogger> logger)
    : StreamListRepository(std::move(source), std::move(guestSession), std::move(guestLists), std::move(logger), GuestStreamList::favorites(),
          StreamListTexts{QStringLiteral("You need to sign in to use your favorites"), QStringLiteral("Failed to add favorite"),
              QStringLiteral("Failed to check favorite"), QStringLiteral("Failed to load favorites"), QStringLiteral("Failed to remove favorite")},
          typeNameOf<FavoritesRepository>())
{
}

} // namespace tavelin
