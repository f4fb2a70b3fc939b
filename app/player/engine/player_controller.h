#pragma once

#include "app/content/records/stream_type.h"
#include "app/core/clock.h"
#include "app/core/completion.h"
#include "app/core/insertion_ordered_map.h"
#include "app/core/instant.h"
#include "app/core/scheduler.h"
#include "app/core/state_holder.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/player/engine/media_engine.h"
#include "app/player/engine/playback_failure.h"
#include "app/player/engine/playback_state.h"
#include "app/player/session/live_monitor.h"
#include "app/player/session/live_reconnect.h"
#include "app/player/session/progress_saver.h"
#include "app/player/session/resume_guard.h"
#include "app/player/session/watch_analytics.h"
#include "app/player/settings/track_choice.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class AppLogger;
class ContinueWatchingController;
class IsGuestSession;
class LoadTrackChoice;
class SaveTrackChoice;
class Translator;
class WindowService;

// The addresses an open tries, in order: the primary one, then every
// fallback that is not empty and not the primary one.
QStringList candidateUrlsFor(const QString& primaryUrl, const QStringList& fallbackUrls);

// The key of an item's remembered track choice: its series when it has one,
// else the item itself; live channels have none.
std::optional<QString> trackChoiceKeyFor(std::optional<StreamType> type, const std::optional<QString>& streamId,
    const std::optional<QString>& seriesId);

// A choice that says nothing (the subtitle qualifier alone does not count).
bool isEmptyTrackChoice(const TrackChoice& choice);

// The device locale's language code in lower case; "en" when it has none.
QString deviceLanguage();

// One item to open.
struct PlayerOpenRequest {
    QString primaryUrl;
    QStringList fallbackUrls;
    OrderedTextMap headers;
    // Empty: the device's language.
    QString preferredLanguage;
    std::optional<QString> streamId;
    std::optional<StreamType> streamType;
    Micros resumePosition{0};
    std::optional<QString> seriesId;
};

struct PlayerControllerDependencies {
    std::shared_ptr<MediaEngine> engine;
    // Where positions are saved; none saves nothing.
    std::shared_ptr<ContinueWatchingController> continueWatching;
    std::shared_ptr<LoadTrackChoice> loadTrackChoice;
    std::shared_ptr<SaveTrackChoice> saveTrackChoice;
    std::shared_ptr<AppLogger> logger;
    std::shared_ptr<AnalyticsService> analytics;
    std::shared_ptr<IsGuestSession> isGuestSession;
    std::shared_ptr<Translator> translator;
    // Full screen of the window; none: the player never enters it.
    std::shared_ptr<WindowService> windowService;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Scheduler> scheduler;
};

// Plays one item at a time over the media engine and publishes every change
// as a PlaybackState. An open walks a ladder of attempts (same address
// without hardware decoding, the next address, the second user agent) until
// one starts or the ladder or the attempt budget is used up, and then shows a
// classified error.
//
// An attempt counts as started only once a picture (or moving audio)
// arrived. A live channel that ends, buffers or freezes for 15 s is opened
// again after 1, 2, 4, 8 and 8 s, and given up at the sixth drop unless a
// start held for 30 s in between. Movies and episodes resume at their stored
// point, save their position to the continue-watching list, and get the
// remembered (or preferred) audio and subtitle tracks.
//
// Every wait is followed by a check of the generation it belongs to: a new
// open, a restart and close move the generations on, so a step of an older
// open that resumes later ends without effect.
class PlayerController final : public StateHolder<PlaybackState> {
    Q_OBJECT
public:
    static inline const QString kLogTag = QStringLiteral("PlayerController");
    static constexpr auto kControlsHideDelay = std::chrono::seconds(10);
    static constexpr auto kPointerHideDelay = std::chrono::seconds(3);
    static constexpr auto kLiveResumeCheckDelay = std::chrono::seconds(5);
    // Relative seeks this close together add up from the last target.
    static constexpr auto kSeekChainWindow = std::chrono::milliseconds(1500);

    explicit PlayerController(PlayerControllerDependencies dependencies, QObject* parent = nullptr);
    ~PlayerController() override;

    // Loads and starts one item; returns once its first attempt has finished
    // (opened, or handed to the retry loop).
    QCoro::Task<> open(PlayerOpenRequest request);
    // Opens the current item again with the same candidates.
    QCoro::Task<> restartCurrent(std::optional<Micros> resumePosition = std::nullopt, bool reconnecting = false);

    void onEngineError(const QString& text);
    QCoro::Task<> retryOpen(int attemptGeneration, QString text);
    void setError(const QString& message, PlayerFailureCode code = PlayerFailureCode::playbackFailed);
    void failClassified(const QString& text);
    // The start is confirmed: a picture (or moving audio) arrived.
    void confirmStart();

    // Opens a live channel again after its back-off wait; gives up with
    // "stream lost" after five reconnects without a start that held.
    void reconnectLive();
    void cancelReconnectTimers() { reconnect_.cancelTimers(); }

    // The watching of the item ended: heartbeat flush, watch_complete,
    // player_rebuffer. Harmless to call again.
    void finishWatch();
    // Saves the position now (movies and episodes) and returns when saved.
    QCoro::Task<> saveProgress(Micros position);
    // Saves the position when saving is on and it moved by a second or more.
    void saveProgressIfMoved();

    // Gives the resume target up: the position from here is saved.
    void cancelResumeGuard();
    void seekToResumeTarget();

    // The user's track choices: remembered for the item and as the latest
    // choice of any item, reported, then selected on the engine (whose
    // refusal is passed on).
    QCoro::Task<> selectAudioTrack(MediaTrack track);
    // An embedded subtitle, or the off entry (id "no").
    QCoro::Task<> selectSubtitleTrack(MediaTrack track);
    // Downloaded subtitles are drawn by the player's overlay: embedded ones go off.
    QCoro::Task<> onOnlineSubtitleLoaded();
    void rememberTrackChoice(const std::function<TrackChoice(TrackChoice)>& change);

    // The settings sheet's commands. The speed changes only for movies and
    // episodes on our own engine, within 0.5 … 2.0.
    bool canChangeSpeed() const { return !isLive() && !engine_->isNative(); }
    QCoro::Task<> setPlaybackSpeed(double rate);
    // What the sleep timer shows; 0 when it is off.
    void setSleepTimerMinutes(int minutes);

    void pinControls();
    void unpinControls();
    void scheduleControlsHide();

    // The user's commands on the playback.
    void togglePlayPause();
    void pause();
    // Plays on; a live channel whose position then stands still for 5 s is
    // reloaded at its live edge.
    void resume();
    // Movies and episodes only; presses within 1.5 s build on the last target.
    QCoro::Task<> seekRelative(Micros offset);
    // The seek bar follows the thumb while it is dragged.
    void previewSeek(double seconds);
    // Seeks to where the drag ended, or to the position when there was none.
    QCoro::Task<> commitSeekDrag();
    QCoro::Task<> startOver();
    // Reloads a live channel at its live edge.
    QCoro::Task<> goLive();
    // Opens the current item again at its position (from 10 s on).
    QCoro::Task<> restartAtPosition();
    void toggleControls();
    void setVideoFit(VideoFit fit);

    // Full screen and the pointer over it.
    void showPointer();
    void onEnterFullscreen();
    void onLeaveFullscreen();
    void toggleFullscreen();

    // 0 to 100; always handed to the engine, published when it changed.
    void setVolume(int level);
    void toggleMute();

    // Tears the player down; nothing is published afterwards. Safe to call twice.
    void close() override;

    // What the open in progress works with.
    const QStringList& candidateUrls() const { return candidates_; }
    const OpenCandidate& ladder() const { return ladder_; }
    int attempts() const { return attempts_; }
    int attemptBudget() const { return attemptBudget_; }
    int attemptGeneration() const { return attemptGeneration_; }
    bool isAwaitingStart() const { return awaitingStart_; }
    const QString& preferredLanguage() const { return preferredLanguage_; }
    const std::optional<QString>& trackChoiceKey() const { return trackChoiceKey_; }
    const std::optional<TrackChoice>& trackChoice() const { return trackChoice_; }
    const std::optional<QString>& streamId() const { return streamId_; }
    // An item was handed to the engine and the controller is not closed.
    bool hasOpenItem() const { return !isClosed() && streamId_.has_value() && !candidates_.isEmpty(); }
    bool isPausedByUser() const { return pausedByUser_; }
    bool isLiveResumeCheckArmed() const { return liveResumeCheck_ != nullptr; }
    MediaEngine& engine() const { return *engine_; }
    int reconnectAttempts() const { return reconnect_.attempts(); }
    bool isProgressSavingEnabled() const { return progress_.isEnabled(); }
    Micros lastSavedPosition() const { return progress_.lastSaved(); }
    Micros resumeTarget() const { return resume_.target(); }
    const PlayerControllerDependencies& dependencies() const { return deps_; }

private:
    using Alive = std::shared_ptr<bool>;

    void update(const std::function<void(PlaybackState&)>& change);
    bool isLive() const { return streamType_ == StreamType::live; }
    // Checked after every wait, once the alive token has shown that the
    // controller still exists.
    bool attemptIsStale(int attemptGeneration) const;
    bool openIsSuperseded(int openGeneration) const;

    QCoro::Task<> startOpen(bool reconnecting);
    QCoro::Task<bool> openStream(int attemptGeneration);
    QCoro::Task<TrackChoice> loadChoice(QString key);
    // Waits for the retry delay; a new open, a restart or close ends the
    // wait early (the loop then finds its generation stale).
    QCoro::Task<> waitBeforeRetry(std::chrono::milliseconds delay);
    void cancelRetryWait();
    void stopEngineQuietly();

    AnalyticsParams analyticsBase() const;
    void logEvent(const QString& name, AnalyticsParams parameters);
    void reportStartLatency(bool success);
    QString translate(const QString& key) const;

    void scheduleStartCheck(int attemptGeneration);
    void onStartCheck(int attemptGeneration);
    void writeLiveRow();
    void startLiveMonitor();
    void onLiveMonitorTick();
    void watchBuffering(bool buffering);
    // Frozen-position samples, live monitor, lag reference and start check.
    void resetLiveTimers();

    void onWatchTick();
    void startProgressTimer();
    ProgressSave progressSaveAt(Micros position) const;
    bool savesProgress() const { return !isLive() && streamId_ && streamType_; }

    void guardResume(Micros position);

    void chooseVideoTrack();
    void chooseAudioTrack();
    void chooseSubtitleTrack();
    void selectQuietly(TrackKind kind, const MediaTrack& track);

    void onPosition(Micros position);
    void onDuration(Micros duration);
    void onPlaying(bool playing);
    void onCompleted(bool completed);
    void onBuffering(bool buffering);
    void onTracks(const TrackLists& tracks);
    void onSelectedTracks(const TrackSelection& selection);
    void onVolume(double volume);
    void onVideoWidth(std::optional<int> width);

    PlayerControllerDependencies deps_;
    std::shared_ptr<MediaEngine> engine_;
    Alive alive_ = std::make_shared<bool>(true);

    // The open item.
    std::optional<QString> streamId_;
    std::optional<StreamType> streamType_;
    std::optional<QString> seriesId_;
    OrderedTextMap headers_;
    QString preferredLanguage_ = QStringLiteral("en");
    std::optional<QString> trackChoiceKey_;
    std::optional<TrackChoice> trackChoice_;
    Micros requestedResume_{0};

    // The attempt ladder.
    QStringList candidates_;
    OpenCandidate ladder_;
    int attempts_ = 0;
    int attemptBudget_ = 0;
    int rateLimitRetries_ = 0;
    int attemptGeneration_ = 0;
    int openGeneration_ = 0;
    std::optional<int> retryLoopGeneration_;
    std::shared_ptr<Completion> retryWaiter_;
    std::unique_ptr<TimerHandle> retryTimer_;

    // The start of an attempt.
    bool awaitingStart_ = false;
    bool startCheckExtended_ = false;
    std::optional<Micros> lastStartPosition_;
    int startAdvances_ = 0;
    std::unique_ptr<TimerHandle> startCheckTimer_;

    // Live channels.
    LiveReconnect reconnect_;
    bool liveRowWritten_ = false;
    FrozenPositionWatch frozen_;
    LiveLagMonitor lag_;
    std::unique_ptr<TimerHandle> liveMonitorTimer_;

    // Watching, resume and progress.
    WatchAnalytics watch_;
    std::unique_ptr<TimerHandle> watchTick_;
    ResumeGuard resume_;
    ProgressSaver progress_;

    // Automatic track choice, per start of an attempt; a subtitle the user
    // chose is kept for the rest of the item.
    bool audioChoiceDone_ = false;
    bool subtitleChoiceDone_ = false;
    bool subtitleChosenByUser_ = false;
    // The audio track asked for until the engine shows it selected.
    std::optional<MediaTrack> pendingAudio_;

    // Runs an engine call without waiting; a refusal is logged.
    void engineCall(QCoro::Task<> call, const QString& what);
    QCoro::Task<> seekEngine(Micros target);
    void armPointerTimer();
    void onLiveResumeCheck(Micros remembered);

    bool controlsPinned_ = false;
    std::unique_ptr<TimerHandle> controlsHideTimer_;
    bool pausedByUser_ = false;
    std::unique_ptr<TimerHandle> liveResumeCheck_;
    std::unique_ptr<TimerHandle> pointerTimer_;
    std::optional<Micros> lastSeekTarget_;
    std::optional<Instant> lastSeekAt_;
    int rememberedVolume_ = 100;
    QList<QMetaObject::Connection> engineConnections_;
};

} // namespace tavelin
