#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/core/scheduler.h"
#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"
#include "app/player/engine/playback_state.h"
#include "app/player/engine/player_page_params.h"
#include "app/player/remote/remote_play_request_builder.h"
#include "app/playerpage/player_screen_rules.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include <QCoroTask>
#endif
#include <QMetaObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class ContinueWatchingController;
class GetSelectedAccount;
class GetStreamSource;
class LoadContinueWatchingUseCase;
class MediaEngine;
class PlayerController;
class PlayerItemOpener;
class PlayerSettingsController;
class PictureInPictureController;
class Translator;

// The menus of the controls' action row. Each runs while the controls are
// pinned and completes when its menu closed; an empty one keeps its button off.
struct PlayerMenuHooks {
    using Menu = std::function<QCoro::Task<>(class PlayerScreenController&)>;
    Menu subtitles;
    Menu audio;
    Menu aspect;
    Menu settings;
};

// The screen of the route "player": one queue of items played by one
// PlayerController, with the commands of its keys, controls and overlays,
// the up-next offer for series and the last-channel switch.
class PlayerScreenController : public ScreenController, public RemotePlayRequestBuilder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    Q_PROPERTY(QObject* engine READ engineObject NOTIFY playerChanged)
    Q_PROPERTY(QString contentType READ contentType NOTIFY playerChanged)
    Q_PROPERTY(bool isLiveContent READ isLiveContent NOTIFY playerChanged)
    Q_PROPERTY(bool hasLaunchRect READ hasLaunchRect CONSTANT)
    Q_PROPERTY(QRectF launchRect READ launchRect CONSTANT)
    // The navigator leaves the transition to the page: it grows from the launch rectangle.
    Q_PROPERTY(bool drawsOwnTransition READ hasLaunchRect CONSTANT)
    // The playback, as the screen draws it.
    Q_PROPERTY(bool playing READ playing NOTIFY playbackChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY playbackChanged)
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY playbackChanged)
    Q_PROPERTY(int retryAttempt READ retryAttempt NOTIFY playbackChanged)
    Q_PROPERTY(int retryTotal READ retryTotal NOTIFY playbackChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY playbackChanged)
    Q_PROPERTY(bool audioOnly READ audioOnly NOTIFY playbackChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY playbackChanged)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY playbackChanged)
    Q_PROPERTY(bool pointerVisible READ pointerVisible NOTIFY playbackChanged)
    Q_PROPERTY(int seekFeedbackCount READ seekFeedbackCount NOTIFY playbackChanged)
    Q_PROPERTY(int lastSeekOffsetSeconds READ lastSeekOffsetSeconds NOTIFY playbackChanged)
    Q_PROPERTY(QString videoFit READ videoFit NOTIFY playbackChanged)
    Q_PROPERTY(bool isLive READ isLive NOTIFY playbackChanged)
    Q_PROPERTY(bool liveBadgeShown READ liveBadgeShown NOTIFY playbackChanged)
    Q_PROPERTY(int volume READ volume NOTIFY playbackChanged)
    // The seek bar: whole seconds and their texts.
    Q_PROPERTY(int durationSeconds READ durationSeconds NOTIFY playbackChanged)
    Q_PROPERTY(int shownSeconds READ shownSeconds NOTIFY playbackChanged)
    Q_PROPERTY(QString shownTimeText READ shownTimeText NOTIFY playbackChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY playbackChanged)
    // The queue.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY queueChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY queueChanged)
    Q_PROPERTY(QString currentEpisodeLabel READ currentEpisodeLabel NOTIFY queueChanged)
    Q_PROPERTY(QString currentImageUrl READ currentImageUrl NOTIFY queueChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY queueChanged)
    Q_PROPERTY(bool hasPreviousItem READ hasPreviousItem NOTIFY queueChanged)
    Q_PROPERTY(bool lastChannelAvailable READ lastChannelAvailable NOTIFY queueChanged)
    // "hidden", "countdown" or "compact".
    Q_PROPERTY(QString upNextStage READ upNextStage NOTIFY upNextChanged)
    Q_PROPERTY(int upNextSeconds READ upNextSeconds NOTIFY upNextChanged)
    Q_PROPERTY(QString nextEpisodeLabel READ nextEpisodeLabel NOTIFY queueChanged)
    Q_PROPERTY(bool subtitleMenuAvailable READ subtitleMenuAvailable CONSTANT)
    Q_PROPERTY(bool audioMenuAvailable READ audioMenuAvailable CONSTANT)
    Q_PROPERTY(bool aspectMenuAvailable READ aspectMenuAvailable CONSTANT)
    Q_PROPERTY(bool settingsMenuAvailable READ settingsMenuAvailable CONSTANT)
    // The platform shows this screen's video as picture-in-picture; never on the desktop.
    Q_PROPERTY(bool pictureInPictureActive READ pictureInPictureActive NOTIFY pictureInPictureChanged)

public:
    static inline const QString kRoute = QStringLiteral("player");
    static inline const QString kLogTag = QStringLiteral("PlayerScreenController");
    static constexpr auto kSeekStep = std::chrono::seconds(15);
    static constexpr int kVolumeStep = 5;
    static constexpr int kResumeNoticeMs = 5000;

    // The common services from the container; everything else is taken at start.
    explicit PlayerScreenController(QObject* parent = nullptr);
    ~PlayerScreenController() override;

    // The action row's menus, installed by whoever builds them.
    static void setMenuHooks(PlayerMenuHooks hooks);

    void onStart() override;
    void onClose() override;
    void onStop() override;

    // The page's arguments; none when the route had none of this kind.
    const std::optional<PlayerPageParams>& pageParams() const { return pageParams_; }
    PlayerController* player() const { return player_.get(); }
    const std::optional<ProviderAccount>& account() const { return account_; }
    bool isExiting() const { return exiting_; }
    const UpNextState& upNext() const { return upNext_; }
    const UpNextFlags& upNextFlags() const { return upNextFlags_; }
    std::optional<int> lastChannelSlot() const;
    std::optional<int> lastChannelIndex() const;
    std::optional<int> lastOpenedIndex() const { return lastOpenedIndex_; }
    const PlayerQueueItem* currentQueueItem() const;
    // The screen's own picture-in-picture; none before start.
    PictureInPictureController* pictureInPicture() const { return pip_.get(); }
    // Shown in the mini player instead of its page.
    bool isMinimised() const { return minimised_; }
    void setMinimised(bool minimised) { minimised_ = minimised; }

    // Commands; the asynchronous ones also run from QML without waiting.
    QCoro::Task<> startCurrentItem();
    QCoro::Task<std::optional<ProviderAccount>> resolvePlayerAccount();
    QCoro::Task<> openItemAt(int index, std::optional<Micros> resumePosition = std::nullopt);
    QCoro::Task<> playItemAt(int index);
    QCoro::Task<> retryPlayback();
    QCoro::Task<> nextItem();
    QCoro::Task<> previousItem();
    QCoro::Task<> lastChannel();
    QCoro::Task<> exitPlayer();
    QCoro::Task<> withControlsPinned(std::function<QCoro::Task<>()> action);
    std::optional<RemotePlayPayload> buildHandOverPayload() const;
    // The play-on-TV button sends the running playback.
    QCoro::Task<std::optional<RemotePlayPayload>> buildRemotePlayRequest() override;
    // While a send to a TV is on its way the controls stay shown.
    Q_INVOKABLE void setRemotePlayBusy(bool busy);

    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void seekForward();
    Q_INVOKABLE void seekBackward();
    Q_INVOKABLE void changeVolume(int delta);
    Q_INVOKABLE void setVolume(double level);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void next();
    Q_INVOKABLE void playPreviousItem();
    Q_INVOKABLE void playLastChannel();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void goLive();
    Q_INVOKABLE void startOver();
    Q_INVOKABLE void toggleFullscreen();
    // Escape: out of full screen first, then back.
    Q_INVOKABLE void escape();
    Q_INVOKABLE void toggleControls();
    Q_INVOKABLE void showPointer();
    // A double tap at x on a view `width` wide: forward from the middle on.
    Q_INVOKABLE void doubleTapAt(double x, double width);
    Q_INVOKABLE void previewSeek(double seconds);
    Q_INVOKABLE void commitSeekDrag();
    Q_INVOKABLE void playUpNextNow();
    Q_INVOKABLE void dismissUpNext();
    Q_INVOKABLE void exit();
    Q_INVOKABLE void openSubtitleMenu();
    Q_INVOKABLE void openAudioMenu();
    Q_INVOKABLE void openAspectMenu();
    Q_INVOKABLE void openSettingsMenu();
    // Leaves picture-in-picture while it shows, enters it while it can.
    Q_INVOKABLE void togglePictureInPicture();
    // The mini player's close: playback stops once, the first time only;
    // false when the screen was already on its way out.
    bool stopForClose();

    QObject* engineObject() const;
    QString contentType() const;
    bool isLiveContent() const { return contentType() == QStringLiteral("live"); }
    bool hasLaunchRect() const;
    QRectF launchRect() const;
    bool playing() const { return state().playing; }
    bool buffering() const { return state().buffering; }
    bool reconnecting() const { return state().reconnecting; }
    int retryAttempt() const { return state().retryAttempt; }
    int retryTotal() const { return state().retryTotal; }
    QString errorMessage() const { return state().errorMessage; }
    bool audioOnly() const { return state().audioOnly; }
    bool controlsVisible() const { return state().controlsVisible; }
    bool fullscreen() const { return state().fullscreen; }
    bool pointerVisible() const { return state().pointerVisible; }
    int seekFeedbackCount() const { return state().seekFeedbackCount; }
    int lastSeekOffsetSeconds() const;
    QString videoFit() const { return videoFitName(state().videoFit); }
    bool isLive() const { return state().isLive; }
    bool liveBadgeShown() const;
    int volume() const { return state().volume; }
    int durationSeconds() const;
    int shownSeconds() const;
    QString shownTimeText() const;
    QString durationText() const;
    int currentIndex() const { return currentIndex_; }
    QString currentTitle() const;
    QString currentEpisodeLabel() const;
    QString currentImageUrl() const;
    bool hasNext() const;
    bool hasPreviousItem() const;
    bool lastChannelAvailable() const;
    QString upNextStage() const;
    int upNextSeconds() const { return upNext_.secondsLeft; }
    QString nextEpisodeLabel() const;
    bool subtitleMenuAvailable() const;
    bool audioMenuAvailable() const;
    bool aspectMenuAvailable() const;
    bool settingsMenuAvailable() const;
    bool pictureInPictureActive() const;

Q_SIGNALS:
    void playerChanged();
    void playbackChanged();
    void queueChanged();
    void upNextChanged();
    void pictureInPictureChanged();
    // The page shows it as a snack bar replacing the one on screen.
    void resumeNoticeRequested(const QString& text, const QString& actionLabel, int durationMs);

private:
    const PlaybackState& state() const;
    std::optional<QRectF> routeLaunchRect() const;
    void onPlaybackState();
    void followResumeNotice(const PlaybackState& state);
    void followUpNext(const PlaybackState& state);
    void setUpNext(UpNextState next);
    void startFallbackCountdown();
    void setCurrentIndex(int index);
    void runMenu(const PlayerMenuHooks::Menu& menu);
    QString translate(const QString& key, const QVariantMap& arguments = {}) const;
    // After each wait: the page is still here and no newer open or close came.
    bool stale(int generation) const;

    std::optional<PlayerPageParams> pageParams_;
    std::shared_ptr<GetSelectedAccount> getSelectedAccount_;
    std::shared_ptr<GetStreamSource> getStreamSource_;
    std::shared_ptr<LoadContinueWatchingUseCase> loadContinueWatching_;
    std::shared_ptr<ContinueWatchingController> continueWatching_;
    std::shared_ptr<PlayerSettingsController> settings_;
    std::shared_ptr<Translator> translator_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<PlayerController> player_;
    std::shared_ptr<MediaEngine> engine_;
    std::shared_ptr<PictureInPictureController> pip_;
    std::unique_ptr<PlayerItemOpener> opener_;
    std::optional<ProviderAccount> account_;
    int currentIndex_ = 0;
    UpNextState upNext_;
    UpNextFlags upNextFlags_;
    std::unique_ptr<TimerHandle> countdownTimer_;
    int countdownLeft_ = 0;
    int openGeneration_ = 0;
    std::optional<int> lastOpenedIndex_;
    bool exiting_ = false;
    bool minimised_ = false;
    bool closed_ = false;
    bool teardownStarted_ = false;
    QMetaObject::Connection stateSubscription_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The route's entry: the page, bound to a new controller for every visit.
RouteEntry playerRouteEntry();

} // namespace tavelin
