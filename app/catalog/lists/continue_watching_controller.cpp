/*
 * Keeps the list of started items for the selected account, newest first, and brings it up to date
 * after saves and removals without loading it again. refreshIfStale goes through the throttle to
 * reload, which resolves the account and hands over to load. saveProgress queues its writes by
 * account and item, and upsertEntry merges each saved result into the list. Every asynchronous
 * path tests that the holder still exists after an await, and that the account is still selected
 * before it changes the list.
 */
#include "app/catalog/lists/continue_watching_controller.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("ContinueWatchingController");

} // namespace

ContinueWatchingController::ContinueWatchingController(std::shared_ptr<LoadContinueWatchingUseCase> load, std::shared_ptr<SaveProgressUseCase> save,
    std::shared_ptr<RemoveProgressUseCase> remove, std::shared_ptr<GetSelectedAccount> getSelectedAccount, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<Clock> clock, QObject* parent)
    : StateHolder<ContinueWatchingState>(ContinueWatchingInitial{}, parent), load_(std::move(load)), save_(std::move(save)),
      remove_(std::move(remove)), resolver_(std::make_shared<SelectedAccountResolver>(std::move(getSelectedAccount), QStringLiteral("continue watching"))),
      logger_(std::move(logger)), throttle_(kRefreshInterval, std::move(clock))
{
}

QCoro::Task<> ContinueWatchingController::refreshIfStale()
{
    // Only this entry point asks the throttle; a direct call of reload loads at once.
    if (throttle_.isDue()) co_await reload();
}

QCoro::Task<> ContinueWatchingController::reload()
{
    // Marked before the first await, so a second refreshIfStale during a slow load does not start
    // another one. The failure paths reset the mark, so that the next refresh need not wait out
    // the interval.
    throttle_.markNow();
    if (!state().is<ContinueWatchingLoaded>()) publish(ContinueWatchingLoading{});
    QPointer<QObject> alive(this);
    auto resolver = resolver_;
    const std::optional<QString> accountId = co_await resolver->resolveAccountId();
    if (!alive) co_return;
    if (!accountId) {
        throttle_.reset();
        publish(ContinueWatchingError{QStringLiteral("No source selected")});
        co_return;
    }
    co_await load(*accountId);
}

QCoro::Task<> ContinueWatchingController::load(QString accountId)
{
    QPointer<QObject> alive(this);
    auto useCase = load_;
    // Parameters are named before they are awaited: g++ 12 destroys a
    // temporary that is converted inside a co_await expression twice.
    const LoadContinueWatchingParams params{accountId};
    const Result<std::vector<WatchProgress>> result = co_await useCase->execute(params);
    // The account may have changed during the load; its list must not replace the one of the
    // account now selected.
    if (!alive || !resolver_->isCurrent(accountId)) co_return;
    if (result.isSuccess()) {
        std::vector<WatchProgress> items = *result.value();
        // Entries that compare equal keep the order in which the use case returned them.
        std::stable_sort(items.begin(), items.end(), &WatchProgress::compareNewestFirst);
        publish(ContinueWatchingLoaded{std::move(items)});
        co_return;
    }
    const QString message = result.errorMessage();
    logger_->logError(QStringLiteral("Failed to load continue watching: ") + message, kTag);
    throttle_.reset();
    // A list already on screen outlasts a failed reload; the failure is then only logged.
    if (state().is<ContinueWatchingLoaded>()) co_return;
    publish(ContinueWatchingError{message.isEmpty() ? QStringLiteral("Failed to load continue watching") : message});
}

QCoro::Task<> ContinueWatchingController::saveProgress(std::int64_t duration, QString streamId, StreamType streamType,
    std::optional<QString> seriesId, std::optional<std::int64_t> totalDuration)
{
    QPointer<QObject> alive(this);
    auto resolver = resolver_;
    const std::optional<QString> accountId = co_await resolver->resolveAccountId();
    if (!alive) co_return;
    if (!accountId) {
        logger_->logError(QStringLiteral("Cannot save progress without a selected account"), kTag);
        co_return;
    }
    SaveProgressParams params{*accountId, streamId, streamType, seriesId, duration, totalDuration};
    const QString account = *accountId;
    // The work may wait behind an earlier save, so it carries its own copies of the account and
    // parameters and tests alive before using this.
    std::function<QCoro::Task<>(KeyedTaskChain::Ticket)> work = [this, alive, account, params](KeyedTaskChain::Ticket) -> QCoro::Task<> {
        if (!alive) co_return;
        co_await save(account, params);
    };
    // The player saves on a timer and on pause; two saves of one stream can
    // overlap, and the later position must be the one that stays.
    auto saves = saves_;
    // The account resolved above is part of the key, so saves of the same item under two accounts
    // are queued apart.
    const QString key = account + u'|' + contentItemKey(streamType, streamId);
    co_await saves->run(key, std::move(work));
}

QCoro::Task<> ContinueWatchingController::save(QString accountId, SaveProgressParams params)
{
    QPointer<QObject> alive(this);
    // Copied first because params is moved into the call below and the error message still needs
    // the id.
    const QString streamId = params.streamId;
    auto useCase = save_;
    const Result<WatchProgress> result = co_await useCase->execute(std::move(params));
    if (!alive) co_return;
    if (result.isSuccess()) {
        // The progress has been saved for its own account in either case; after a switch it is
        // just kept out of the other account's list.
        if (resolver_->isCurrent(accountId)) upsertEntry(*result.value());
        co_return;
    }
    logger_->logError(QStringLiteral("Failed to save progress for ") + streamId + QStringLiteral(": ") + result.errorMessage(), kTag);
}

void ContinueWatchingController::upsertEntry(const WatchProgress& saved)
{
    std::vector<WatchProgress> items = state().items();
    // The old entry goes before the new one is added, so a stream keeps one row. Type is compared
    // as well as id, so a film and an episode that share an id do not replace each other.
    std::erase_if(items, [&](const WatchProgress& entry) { return entry.streamId == saved.streamId && entry.streamType == saved.streamType; });
    items.push_back(saved);
    std::stable_sort(items.begin(), items.end(), &WatchProgress::compareNewestFirst);
    publish(ContinueWatchingLoaded{std::move(items)});
}

QCoro::Task<> ContinueWatchingController::remove(QString id, StreamType streamType)
{
    // One id can stand for several entries: an entry is matched by its series id, or by its stream
    // id when it has none. For s1, with episodes e1 and e2 of series s1 and an item m1 without a
    // series, ids becomes e1 and e2.
    QStringList ids;
    for (const WatchProgress& entry : state().items()) {
        if (entry.streamType != streamType || entry.seriesId.value_or(entry.streamId) != id) continue;
        if (!ids.contains(entry.streamId)) ids.append(entry.streamId);
    }
    // Nothing on the list matches, so neither the account nor the service is asked.
    if (ids.isEmpty()) co_return;
    QPointer<QObject> alive(this);
    auto resolver = resolver_;
    const std::optional<QString> accountId = co_await resolver->resolveAccountId();
    if (!alive) co_return;
    if (!accountId) {
        logger_->logError(QStringLiteral("Cannot remove progress without a selected account"), kTag);
        co_return;
    }
    auto useCase = remove_;
    const RemoveProgressParams params{*accountId, ids, streamType};
    const VoidResult result = co_await useCase->execute(params);
    if (!alive) co_return;
    if (!result.isSuccess()) {
        logger_->logError(QStringLiteral("Failed to remove progress: ") + result.errorMessage(), kTag);
        co_return;
    }
    if (!resolver_->isCurrent(*accountId)) co_return;
    const QSet<QString> removed(ids.begin(), ids.end());
    // The list is read again because a save may have changed it during the awaits. Just the ids
    // sent for removal are taken out, so another episode of the series added meanwhile stays.
    std::vector<WatchProgress> items = state().items();
    std::erase_if(items, [&](const WatchProgress& entry) { return entry.streamType == streamType && removed.contains(entry.streamId); });
    publish(ContinueWatchingLoaded{std::move(items)});
}

void ContinueWatchingController::reset()
{
    resolver_->reset();
    // Without this the mark left by the previous account could hold back the first refreshIfStale
    // for the new one.
    throttle_.reset();
    publish(ContinueWatchingInitial{});
}

} // namespace tavelin
