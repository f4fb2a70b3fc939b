/*
 * Holds which categories of the selected account are hidden, and publishes a whole new state for
 * each change. load resolves the account, reads the saved choices and then the cached lists, and
 * publishes them together. setVisibility changes the shown state first and then queues save under
 * a key of account and category; a failed save puts back the last confirmed value from
 * confirmedHidden_. Since the account can change or the holder can be destroyed during an await,
 * the code checks for both before it touches the shown state with a result.
 */
#include "app/catalog/lists/category_visibility_controller.h"

#include <QPointer>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("CategoryVisibilityController");

} // namespace

const QList<MediaCategory>& CategoryVisibilityLoaded::categoriesOf() const
{
    switch (selectedType) {
    case StreamType::live: return liveCategories;
    case StreamType::series: return seriesCategories;
    case StreamType::movie: break;
    }
    // Movies leave the switch by break and are returned here, so the function has a result for a
    // value outside the three cases too.
    return movieCategories;
}

bool CategoryVisibilityState::isVisible(StreamType contentType, const QString& categoryId) const
{
    const auto* loaded = as<CategoryVisibilityLoaded>();
    return !loaded || !loaded->hiddenKeys.contains(categoryVisibilityKey(contentType, categoryId));
}

OrderedKeySet hiddenCategoryKeys(const std::vector<CategoryVisibility>& entries)
{
    OrderedKeySet keys;
    for (const CategoryVisibility& entry : entries) {
        if (!entry.isVisible) keys.insert(categoryVisibilityKey(entry.contentType, entry.categoryId));
    }
    return keys;
}

CategoryVisibilityController::CategoryVisibilityController(std::shared_ptr<LoadCategoryVisibilityUseCase> load,
    std::shared_ptr<SaveCategoryVisibilityUseCase> save, std::shared_ptr<GetSelectedAccount> getSelectedAccount,
    std::shared_ptr<GetCachedCategories> getCachedCategories, std::shared_ptr<AppLogger> logger, std::shared_ptr<AnalyticsService> analytics,
    QObject* parent)
    : StateHolder<CategoryVisibilityState>(CategoryVisibilityInitial{}, parent), load_(std::move(load)), save_(std::move(save)),
      resolver_(std::make_shared<SelectedAccountResolver>(std::move(getSelectedAccount), QStringLiteral("category visibility"))),
      getCachedCategories_(std::move(getCachedCategories)), logger_(std::move(logger)), analytics_(std::move(analytics))
{
}

QCoro::Task<> CategoryVisibilityController::load()
{
    // A loaded state stays up during a reload, because isVisible answers true in the loading state
    // and hidden categories would appear for a moment.
    if (!state().is<CategoryVisibilityLoaded>()) publish(CategoryVisibilityLoading{});
    QPointer<QObject> alive(this);
    // The local copy keeps the resolver alive while the coroutine is suspended, even if the holder
    // is destroyed meanwhile. The use cases below are copied for the same reason.
    auto resolver = resolver_;
    const std::optional<QString> accountId = co_await resolver->resolveAccountId();
    if (!alive) co_return;
    if (!accountId) {
        publish(CategoryVisibilityError{QStringLiteral("No source selected")});
        co_return;
    }
    const auto* shown = state().as<CategoryVisibilityLoaded>();
    const StreamType selectedType = shown ? shown->selectedType : StreamType::movie;
    auto loadUseCase = load_;
    // Parameters are named before they are awaited: g++ 12 destroys a
    // temporary that is converted inside a co_await expression twice.
    const LoadCategoryVisibilityParams params{*accountId};
    const Result<std::vector<CategoryVisibility>> entries = co_await loadUseCase->call(params);
    // An answer for an account that is no longer the selected one is dropped, so one account's
    // choices are not shown under another.
    if (!alive || !resolver_->isCurrent(*accountId)) co_return;
    if (!entries.isSuccess()) {
        const QString message = entries.errorMessage();
        logger_->logError(QStringLiteral("Failed to load category visibility: ") + message, kTag);
        // Every state but a loaded one shows every category. Hidden
        // categories (adult ones, often) must not come back because one
        // reload failed, so what is on screen stays.
        if (state().is<CategoryVisibilityLoaded>()) co_return;
        publish(CategoryVisibilityError{message.isEmpty() ? QStringLiteral("Failed to load category visibility") : message});
        co_return;
    }
    // A failed read (logged by the use case) or no account shows empty sections.
    CachedCategories lists;
    if (const std::optional<ProviderAccount> account = resolver_->cachedAccount()) {
        auto getCached = getCachedCategories_;
        auto reading = getCached->call(account->endpoint());
        const Result<CachedCategories> cached = co_await std::move(reading);
        if (!alive || !resolver_->isCurrent(*accountId)) co_return;
        if (cached.isSuccess()) lists = *cached.value();
    }
    CategoryVisibilityLoaded loaded;
    loaded.accountId = *accountId;
    loaded.selectedType = selectedType;
    loaded.hiddenKeys = hiddenCategoryKeys(*entries.value());
    loaded.movieCategories = std::move(lists.movieCategories);
    loaded.seriesCategories = std::move(lists.seriesCategories);
    loaded.liveCategories = std::move(lists.liveCategories);
    // Published in one step, so listeners do not see the new hidden keys together with the old
    // category lists.
    publish(std::move(loaded));
}

QCoro::Task<> CategoryVisibilityController::setVisibility(QString categoryId, StreamType contentType, bool visible)
{
    QPointer<QObject> alive(this);
    auto resolver = resolver_;
    const std::optional<QString> accountId = co_await resolver->resolveAccountId();
    if (!alive) co_return;
    if (!accountId) {
        logger_->logError(QStringLiteral("Cannot save category visibility without a selected account"), kTag);
        co_return;
    }
    const QString key = categoryVisibilityKey(contentType, categoryId);
    // The account is part of the key, so the same category in two accounts has separate saves and
    // separate confirmed values. Account 7 and category key k give "7|k".
    const QString chainKey = *accountId + u'|' + key;
    if (const auto* loaded = state().as<CategoryVisibilityLoaded>()) {
        // With no save of this category in flight, the screen shows what the
        // service holds: the state a failed save goes back to.
        if (!saves_->isPending(chainKey)) confirmedHidden_.insert(chainKey, loaded->hiddenKeys.contains(key));
        // The change is made on a copy and published, as the loaded pointer leads into the current
        // state.
        CategoryVisibilityLoaded next = *loaded;
        if (visible) {
            next.hiddenKeys.remove(key);
        } else {
            next.hiddenKeys.insert(key);
        }
        publish(std::move(next));
    }
    // Reached without a loaded state too: the choice is then saved although there is nothing on
    // screen to change.
    SaveCategoryVisibilityParams params{*accountId, contentType, categoryId, visible};
    const QString account = *accountId;
    // The chain may start this only after an earlier save has ended, by which time the holder can
    // be gone; alive is therefore tested before this is used.
    std::function<QCoro::Task<>(KeyedTaskChain::Ticket)> work = [this, alive, account, chainKey, params](KeyedTaskChain::Ticket ticket) -> QCoro::Task<> {
        if (!alive) co_return;
        co_await save(account, chainKey, params, std::move(ticket));
    };
    auto saves = saves_;
    co_await saves->run(chainKey, std::move(work));
    // With the last save of the category done, the entry is dropped and the next change takes its
    // starting value from the screen again. While another save is pending it must stay, since that
    // save may have to go back to it.
    if (alive && !saves->isPending(chainKey)) confirmedHidden_.remove(chainKey);
}

QCoro::Task<> CategoryVisibilityController::save(QString accountId, QString chainKey, SaveCategoryVisibilityParams params, KeyedTaskChain::Ticket ticket)
{
    QPointer<QObject> alive(this);
    auto useCase = save_;
    const Result<CategoryVisibility> result = co_await useCase->call(params);
    if (!alive) co_return;
    if (result.isSuccess()) {
        // Later saves of this category now fall back to this value. Say a shown category is hidden
        // and, before that save ends, shown again: the first save stores true here, and if the
        // second fails, the category returns to hidden and not to its state before both changes.
        confirmedHidden_.insert(chainKey, !params.visible);
        AnalyticsParams event{{QStringLiteral("content_type"), wireText(params.contentType)}, {QStringLiteral("enabled"), params.visible}};
        auto logged = analytics_->logEvent(QStringLiteral("category_visibility_change"), std::move(event));
        // The save ends after the event is logged, so a waiting change of the same category starts
        // after that. No member is used afterwards, which is why alive is not tested again.
        co_await logged;
        co_return;
    }
    logger_->logError(QStringLiteral("Failed to set visibility for ") + params.categoryId + QStringLiteral(": ") + result.errorMessage(), kTag);
    // Only this category goes back, and only when no newer change of it
    // waits: a failure must not undo other changes made meanwhile.
    const auto* loaded = state().as<CategoryVisibilityLoaded>();
    const auto confirmed = confirmedHidden_.constFind(chainKey);
    // Without a loaded state there is nothing to put back, and after an account change the hidden
    // keys on screen belong to someone else. If hiding fails while showing again is already
    // queued, this ticket is not the latest and the screen keeps the newer choice.
    if (!loaded || confirmed == confirmedHidden_.constEnd() || !resolver_->isCurrent(accountId) || !saves_->isLatest(chainKey, ticket)) co_return;
    const QString key = categoryVisibilityKey(params.contentType, params.categoryId);
    CategoryVisibilityLoaded next = *loaded;
    if (*confirmed) {
        next.hiddenKeys.insert(key);
    } else {
        next.hiddenKeys.remove(key);
    }
    publish(std::move(next));
}

void CategoryVisibilityController::selectType(StreamType streamType)
{
    const auto* loaded = state().as<CategoryVisibilityLoaded>();
    // Choosing the section already shown publishes nothing, so listeners are not woken for an
    // equal state.
    if (!loaded || loaded->selectedType == streamType) return;
    CategoryVisibilityLoaded next = *loaded;
    next.selectedType = streamType;
    publish(std::move(next));
}

void CategoryVisibilityController::reset()
{
    // Done before publishing, so a listener that calls load at once on the initial state meets a
    // resolver that has already been reset.
    resolver_->reset();
    publish(CategoryVisibilityInitial{});
}

} // namespace tavelin
