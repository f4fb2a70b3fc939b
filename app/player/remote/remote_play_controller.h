#pragma once

#include "app/core/scheduler.h"
#include "app/core/state_holder.h"
#include "app/player/remote/remote_play_use_cases.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

class AnalyticsService;
class Completion;

enum class RemotePlayPhase { idle, sending, waiting, started, failed };
enum class RemotePlayFailureKind { none, noResponse, notFound, disabled, rateLimited, noTarget, generic };

struct RemotePlayState {
    std::vector<PlaybackTarget> targets;
    RemotePlayPhase phase = RemotePlayPhase::idle;
    RemotePlayFailureKind failure = RemotePlayFailureKind::none;

    // Sending, or waiting for the TV.
    bool busy() const { return phase == RemotePlayPhase::sending || phase == RemotePlayPhase::waiting; }
    bool operator==(const RemotePlayState&) const = default;
};

// The snack-bar message key of a state's phase; none while idle or waiting.
std::optional<QString> remotePlayMessage(const RemotePlayState& state);

// The failure kind of a TV's reason for not starting.
RemotePlayFailureKind failureKindOfReason(const std::optional<QString>& reason);

// Sends content to a TV of the signed-in user and follows the command until
// the TV started it, refused it or stayed silent. One per button or player
// screen. While it lives it keeps the TV list current: at start, every 45 s
// and whenever one of the user's devices comes online; a broken online feed
// is heard again 30 s later.
class RemotePlayController : public StateHolder<RemotePlayState> {
public:
    static constexpr Milliseconds kRefreshInterval{45000};
    static constexpr Milliseconds kResubscribeDelay{30000};
    static constexpr Milliseconds kStartWait{20000};

    struct Dependencies {
        std::shared_ptr<ListPlaybackTargets> listTargets;
        std::shared_ptr<SendRemotePlay> send;
        std::shared_ptr<WatchCommandStatus> watchCommandStatus;
        std::shared_ptr<WatchDeviceOnlineEvents> watchOnlineEvents;
        std::shared_ptr<AnalyticsService> analytics;
        std::shared_ptr<Scheduler> scheduler = systemScheduler();
    };

    explicit RemotePlayController(Dependencies dependencies, QObject* parent = nullptr);
    ~RemotePlayController() override;

    // Once, by whoever made the controller.
    void start();
    QCoro::Task<> refreshTargets();
    // Ignored while busy. Completes once the command settled (or the send failed).
    QCoro::Task<> send(RemotePlayPayload payload, PlaybackTarget target);
    // Back to idle, unless busy.
    void settle();
    void close() override;

private:
    void subscribeOnlineEvents();
    void scheduleResubscribe();
    // The settling status of the command, or none after 20 s, an error or the feed's end.
    QCoro::Task<std::optional<RemotePlayCommandStatus>> awaitStart(QString commandId);
    void fail(RemotePlayFailureKind kind, const RemotePlayPayload& payload, const QString& resultText);
    void emitPhase(RemotePlayPhase phase, RemotePlayFailureKind failure = RemotePlayFailureKind::none);
    void logEvent(const QString& name, const RemotePlayPayload& payload, const QString& result);
    void endWait();

    Dependencies deps_;
    std::unique_ptr<TimerHandle> refreshTimer_;
    std::unique_ptr<TimerHandle> resubscribeTimer_;
    std::unique_ptr<ResultFeed<QString>> onlineEvents_;
    std::optional<QString> lastOnlineEventId_;
    bool firstEventSeen_ = false;
    int refreshGeneration_ = 0;
    // The wait for the TV in progress.
    std::unique_ptr<ResultFeed<RemotePlayCommandStatus>> waitFeed_;
    std::unique_ptr<TimerHandle> waitTimer_;
    std::shared_ptr<Completion> waitDone_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin
