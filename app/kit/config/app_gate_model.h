#pragma once

#include "app/core/clock.h"
#include "app/core/state_holder.h"
#include "app/kit/config/remote_config_envelope.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include <QCoroTask>
#endif
#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

namespace tavelin {

class AnalyticsService;
class AppLifecycleObserver;
class ConfigTableWatch;
class FetchRemoteConfig;
class RemoteConfigCache;
class RemoteConfigRepository;

// The runtime configuration the app works with, and what the user did about
// its offers.
struct AppGateState {
    RemoteConfigEnvelope envelope;
    bool isLoading = false;
    std::optional<QString> seenAnnouncementId;
    std::optional<qint64> skippedUpdateBuild;
    // For this run only: an announcement closed without being dismissed for
    // good, and an update without a build number the user put off (by its
    // version), so neither comes back on every page change.
    std::optional<QString> closedAnnouncementId;
    std::optional<QString> updateLaterVersion;

    bool operator==(const AppGateState&) const = default;
};

// True while the service reports maintenance or requires a newer build.
bool isGateBlocking(const AppGateState& state);
// The optional update the user has not put off.
std::optional<AppUpdateInfo> pendingOptionalUpdate(const AppGateState& state);
// The announcement the user has neither dismissed nor closed in this run.
std::optional<Announcement> pendingAnnouncement(const AppGateState& state);

// The one holder of the runtime configuration for the whole process. It
// starts from the copy saved at the last good fetch, then fetches, follows
// the configuration tables and refreshes when the app comes back to the
// foreground after 300 s or more.
class AppGateModel final : public StateHolder<AppGateState> {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kStaleAfter{300};

    AppGateModel(std::shared_ptr<FetchRemoteConfig> fetch, std::shared_ptr<RemoteConfigRepository> repository,
        std::shared_ptr<RemoteConfigCache> cache, std::shared_ptr<AppLifecycleObserver> lifecycle,
        std::shared_ptr<Clock> clock = systemClock(), std::shared_ptr<AnalyticsService> analytics = nullptr, QObject* parent = nullptr);
    ~AppGateModel() override;

    // Once per process: publishes the saved configuration and the user's
    // marks, then starts a fetch and the table watch without waiting.
    QCoro::Task<> start();
    // One fetch; does nothing while one runs. A table change heard during a
    // fetch is kept and fetched once more when it ends, so a change committed
    // while the reply was on its way is not lost.
    QCoro::Task<> refresh();
    // The resume hook: a refresh unless the last one began under 300 s ago.
    void refreshIfStale();
    // Follows the configuration tables anew; every change signal refreshes.
    // A feed that fails is not renewed. Comes with a fetch (start): the rows
    // the feeds first read are not a change.
    void watchConfigTables();
    // Stores the build of the update that was offered as skipped (not that
    // of a newer one that came in meanwhile, which is offered next); without
    // a build number the update is put off for this run only.
    QCoro::Task<> skipPendingUpdate(AppUpdateInfo offered);
    // Stores the announcement that was shown as seen.
    QCoro::Task<> markAnnouncementSeen(QString announcementId);
    // Closes the announcement that was shown for this run without storing it.
    void closeAnnouncementForSession(QString announcementId);

    bool isStarted() const { return started_; }
    const std::optional<Instant>& lastRefreshAt() const { return lastRefreshAt_; }
    void close() override;

private:
    void onTablesChanged();
    QCoro::Task<> fetchOnce();

    std::shared_ptr<FetchRemoteConfig> fetch_;
    std::shared_ptr<RemoteConfigRepository> repository_;
    std::shared_ptr<RemoteConfigCache> cache_;
    std::shared_ptr<AppLifecycleObserver> lifecycle_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<AnalyticsService> analytics_;
    std::unique_ptr<ConfigTableWatch> watch_;
    QMetaObject::Connection resumeHook_;
    std::optional<Instant> lastRefreshAt_;
    bool started_ = false;
    bool changeHeardWhileLoading_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin
