/*
 * Holds the runtime configuration with the user's marks on its offers, and derives from both what
 * blocks the app or is still pending. start() publishes the saved copy, then begins a fetch and
 * the table watch; later table signals and returns to the foreground lead to refresh(), which
 * loops over fetchOnce(). A change copies state(), edits its own fields and emits the copy; the
 * copy is taken after the wait, so that changes made meanwhile survive. Before touching the model
 * again after a wait, the coroutines test a weak pointer to alive_, as the model may be gone.
 */
#include "app/kit/config/app_gate_model.h"

#include "app/core/detached_task.h"
#include "app/kit/config/fetch_remote_config.h"
#include "app/kit/config/remote_config_api.h"
#include "app/kit/config/remote_config_cache.h"
#include "app/kit/config/remote_config_repository.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/telemetry/analytics_service.h"

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("AppGateModel");

} // namespace

bool isGateBlocking(const AppGateState& state)
{
    return state.envelope.maintenance.has_value() || state.envelope.update.status == AppUpdateStatus::required;
}

std::optional<AppUpdateInfo> pendingOptionalUpdate(const AppGateState& state)
{
    const AppUpdateInfo& update = state.envelope.update;
    // A required update is not offered here, as isGateBlocking() reports it instead.
    if (update.status != AppUpdateStatus::optional) return std::nullopt;
    if (!update.latestBuild) {
        // Nothing to store as skipped; only this run remembers the "later".
        if (state.updateLaterVersion && *state.updateLaterVersion == update.latestVersion.value_or(QString())) return std::nullopt;
        return update;
    }
    // A skipped build covers itself and older ones: with 140 skipped, 139 and 140 stay hidden and
    // 141 is offered.
    if (state.skippedUpdateBuild && *state.skippedUpdateBuild >= *update.latestBuild) return std::nullopt;
    return update;
}

std::optional<Announcement> pendingAnnouncement(const AppGateState& state)
{
    const auto& announcement = state.envelope.announcement;
    if (!announcement) return std::nullopt;
    // An empty optional equals no id, so without any mark the announcement stays pending.
    if (announcement->id == state.seenAnnouncementId || announcement->id == state.closedAnnouncementId) return std::nullopt;
    return announcement;
}

AppGateModel::AppGateModel(std::shared_ptr<FetchRemoteConfig> fetch, std::shared_ptr<RemoteConfigRepository> repository,
    std::shared_ptr<RemoteConfigCache> cache, std::shared_ptr<AppLifecycleObserver> lifecycle, std::shared_ptr<Clock> clock,
    std::shared_ptr<AnalyticsService> analytics, QObject* parent)
    : StateHolder(AppGateState{}, parent)
    , fetch_(std::move(fetch))
    , repository_(std::move(repository))
    , cache_(std::move(cache))
    , lifecycle_(std::move(lifecycle))
    , clock_(std::move(clock))
    , analytics_(analytics ? std::move(analytics) : std::make_shared<NoopAnalytics>())
{
    // The observer may be null, and then returning to the foreground triggers nothing. Passing
    // this as context ends the connection with the model.
    if (lifecycle_) {
        resumeHook_ = connect(lifecycle_.get(), &AppLifecycleObserver::foregroundChanged, this, [this](bool foreground) {
            if (foreground) refreshIfStale();
        });
    }
}

AppGateModel::~AppGateModel()
{
    // Expires the weak pointers of suspended coroutines before the members and the base class are
    // torn down.
    alive_.reset();
}

QCoro::Task<> AppGateModel::start()
{
    if (started_) co_return;
    // Set before the first wait, so a second call during the reads returns at once.
    started_ = true;
    std::weak_ptr<bool> alive = alive_;
    // Held here, so they outlive the reads even if the model does not.
    const auto repository = repository_;
    const auto cache = cache_;
    // All three asked at once: the keychain answers one after the other
    // without waiting for this thread in between.
    auto readingCached = repository->readCached();
    auto readingSeen = cache->readSeenAnnouncement();
    auto readingSkipped = cache->readSkippedBuild();
    std::optional<RemoteConfigEnvelope> cached = co_await readingCached;
    std::optional<QString> seen;
    std::optional<qint64> skipped;
    // A failed read leaves its mark empty and start-up goes on; the cost is that an announcement
    // or update may be offered again.
    try {
        seen = co_await readingSeen;
    } catch (...) {
        AppLogger().logError(QStringLiteral("Reading the seen announcement failed: ") + describeException(std::current_exception()), kTag);
    }
    try {
        skipped = co_await readingSkipped;
    } catch (...) {
        AppLogger().logError(QStringLiteral("Reading the skipped update failed: ") + describeException(std::current_exception()), kTag);
    }
    // The order matters: isClosed() reads the model, so expiry has to be ruled out first.
    if (alive.expired() || isClosed()) co_return;
    AppGateState next = state();
    if (cached) next.envelope = std::move(*cached);
    next.seenAnnouncementId = seen;
    next.skippedUpdateBuild = skipped;
    emitIfOpen(*this, std::move(next));
    startDetached(refresh());
    watchConfigTables();
}

QCoro::Task<> AppGateModel::refresh()
{
    // isLoading doubles as the lock: fetchOnce() raises it before its first wait, so an
    // overlapping call ends here.
    if (state().isLoading || isClosed()) co_return;
    std::weak_ptr<bool> alive = alive_;
    do {
        // Cleared before the fetch, not after it, or a signal heard during the fetch would be
        // lost. Three signals during one fetch still cause just one more round.
        changeHeardWhileLoading_ = false;
        co_await fetchOnce();
        if (alive.expired()) co_return;
    } while (changeHeardWhileLoading_ && !isClosed());
}

QCoro::Task<> AppGateModel::fetchOnce()
{
    std::weak_ptr<bool> alive = alive_;
    AppGateState loading = state();
    loading.isLoading = true;
    emitIfOpen(*this, std::move(loading));
    // Stamped when the fetch begins, whatever its outcome, so a failed fetch also holds off the
    // resume refresh for 300 s.
    lastRefreshAt_ = clock_->now();
    // An envelope equal to the default one counts as none held; this decides how a failure is
    // reported below.
    const bool heldAConfiguration = !(state().envelope == RemoteConfigEnvelope());
    // The use case outlives its call even if the model does not.
    const auto fetch = fetch_;
    const Result<RemoteConfigEnvelope> result = co_await fetch->call();
    if (alive.expired()) co_return;
    AppGateState done = state();
    done.isLoading = false;
    QString outcome;
    if (result.isSuccess()) {
        done.envelope = *result.value();
        outcome = QStringLiteral("success");
    } else {
        // On failure the envelope stays as it was, so the app goes on with the configuration it
        // held.
        outcome = heldAConfiguration ? QStringLiteral("stale_fallback") : QStringLiteral("failure");
    }
    emitIfOpen(*this, std::move(done));
    startDetached(analytics_->logEvent(QStringLiteral("remote_config_fetch_result"), {{QStringLiteral("result"), outcome}}));
}

void AppGateModel::refreshIfStale()
{
    // Without an earlier fetch the refresh starts at once. Otherwise 299 s returns here, while
    // exactly 300 s refreshes.
    if (lastRefreshAt_) {
        const auto since = clock_->now().microsecondsSince(*lastRefreshAt_);
        if (since < std::chrono::duration_cast<std::chrono::microseconds>(kStaleAfter).count()) return;
    }
    startDetached(refresh());
}

void AppGateModel::watchConfigTables()
{
    // The old watch goes first, so a repeated call never leaves two feeds signalling this model.
    watch_.reset();
    if (isClosed()) return;
    try {
        watch_ = repository_->watchChanges();
    } catch (...) {
        AppLogger().logError(QStringLiteral("Watching the configuration tables failed: ") + describeException(std::current_exception()), kTag);
        return;
    }
    connect(watch_.get(), &ConfigTableWatch::changed, this, &AppGateModel::onTablesChanged);
    connect(watch_.get(), &ConfigTableWatch::failed, this, [](const QString& error) {
        // The other refresh triggers still pick changes up.
        AppLogger().logError(QStringLiteral("Configuration feed failed: ") + error, kTag);
    });
}

void AppGateModel::onTablesChanged()
{
    if (isClosed()) return;
    // refresh() would return at once during a fetch, so the signal is noted for its loop to pick
    // up.
    if (state().isLoading) {
        changeHeardWhileLoading_ = true;
        return;
    }
    startDetached(refresh());
}

QCoro::Task<> AppGateModel::skipPendingUpdate(AppUpdateInfo offered)
{
    std::weak_ptr<bool> alive = alive_;
    if (!offered.latestBuild) {
        AppGateState next = state();
        next.updateLaterVersion = offered.latestVersion.value_or(QString());
        emitIfOpen(*this, std::move(next));
        co_return;
    }
    const qint64 build = *offered.latestBuild;
    // This copy keeps the cache alive during the write, even if the model is destroyed.
    const auto cache = cache_;
    try {
        co_await cache->writeSkippedBuild(build);
    } catch (...) {
        // Still put off for this run.
        AppLogger().logError(QStringLiteral("Storing the skipped update failed: ") + describeException(std::current_exception()), kTag);
    }
    if (alive.expired()) co_return;
    AppGateState next = state();
    next.skippedUpdateBuild = build;
    emitIfOpen(*this, std::move(next));
}

QCoro::Task<> AppGateModel::markAnnouncementSeen(QString announcementId)
{
    std::weak_ptr<bool> alive = alive_;
    const auto cache = cache_;
    try {
        auto writing = cache->writeSeenAnnouncement(announcementId);
        co_await writing;
    } catch (...) {
        AppLogger().logError(QStringLiteral("Storing the seen announcement failed: ") + describeException(std::current_exception()), kTag);
    }
    if (alive.expired()) co_return;
    AppGateState next = state();
    // Also reached after a failed write, so the announcement stays away at least for this run.
    next.seenAnnouncementId = announcementId;
    emitIfOpen(*this, std::move(next));
}

void AppGateModel::closeAnnouncementForSession(QString announcementId)
{
    AppGateState next = state();
    next.closedAnnouncementId = std::move(announcementId);
    emitIfOpen(*this, std::move(next));
}

void AppGateModel::close()
{
    // The outside triggers are cut before the base closes, so neither a resume nor a table signal
    // starts another refresh.
    QObject::disconnect(resumeHook_);
    watch_.reset();
    StateHolder::close();
}

} // namespace tavelin
