#pragma once

#include "app/core/scheduler.h"
#include "app/core/state_holder.h"
#include "app/player/remote/remote_play_use_cases.h"

#include <QMetaObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class AnalyticsService;
class BackendClient;
class GetAllAccounts;
class GetSeriesDetailsUseCase;
class NavigationService;
class SelectAccount;

// Would play a claimed command on a TV. The desktop is only a sender: it
// holds the services a receiving build acts with, and does nothing.
class RemotePlayExecutor {
public:
    RemotePlayExecutor(std::shared_ptr<NavigationService> navigation, std::shared_ptr<GetAllAccounts> getAllAccounts,
        std::shared_ptr<SelectAccount> selectAccount, std::shared_ptr<GetSeriesDetailsUseCase> getSeriesDetails, std::shared_ptr<AppLogger> logger);

private:
    std::shared_ptr<NavigationService> navigation_;
    std::shared_ptr<GetAllAccounts> getAllAccounts_;
    std::shared_ptr<SelectAccount> selectAccount_;
    std::shared_ptr<GetSeriesDetailsUseCase> getSeriesDetails_;
    std::shared_ptr<AppLogger> logger_;
};

// What the receiver has handled: a count and the command in hand.
struct RemotePlayReceiverState {
    int handled = 0;
    std::optional<QString> commandId;
    bool operator==(const RemotePlayReceiverState&) const = default;
};

// The receiving side of remote play, for a build that runs on a TV: it
// would watch the commands addressed to this device, claim the newest
// pending one, play it and acknowledge it. The desktop creates it with the
// app's root and closes it when the app ends; it is never started here, so
// commands addressed to this computer stay as they are.
class RemotePlayReceiver : public StateHolder<RemotePlayReceiverState> {
public:
    static constexpr std::array<Milliseconds, 6> kRetryDelays{
        Milliseconds(2000), Milliseconds(4000), Milliseconds(8000), Milliseconds(16000), Milliseconds(30000), Milliseconds(45000)};
    static constexpr Milliseconds kInterval{5000};

    struct Dependencies {
        std::shared_ptr<WatchPendingCommands> watchPending;
        std::shared_ptr<ClaimRemotePlay> claim;
        std::shared_ptr<AckRemotePlay> ack;
        std::shared_ptr<RemotePlayExecutor> executor;
        // Its sign-in changes.
        std::shared_ptr<BackendClient> client;
        std::function<bool()> isUserSignedIn;
        std::shared_ptr<AnalyticsService> analytics;
    };

    explicit RemotePlayReceiver(Dependencies dependencies, QObject* parent = nullptr);
    ~RemotePlayReceiver() override;

    // Stops everything it would have run; the desktop's only call, at the end.
    void close() override;

private:
    Dependencies deps_;
    std::size_t retryIndex_ = 0;
    bool busy_ = false;
    std::unique_ptr<TimerHandle> retryTimer_;
    std::unique_ptr<TimerHandle> intervalTimer_;
    std::unique_ptr<ResultFeed<QString>> commands_;
    QMetaObject::Connection signInChanges_;
};

} // namespace tavelin
