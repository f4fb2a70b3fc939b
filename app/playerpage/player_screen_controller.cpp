/*
 * Runs one player page from its route arguments to teardown. onStart fetches the services, builds
 * the opener and starts the first item once an account is known; items are then opened through
 * openItemAt, and the player's state changes drive the resume notice and the step to the next
 * episode. Coroutines here can outlive the page or be overtaken: after a wait they read the shared
 * alive_ flag before members, and openGeneration_ tells an older opening from the current one.
 * Closing can come from onStop or the destructor, and only the first call acts.
 */
#include "app/playerpage/player_screen_controller.h"

#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/user_list_use_cases.h"
#include "app/core/app_logger.h"
#include "app/core/detached_task.h"
#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/kit/localization/translator.h"
#include "app/player/engine/player_controller.h"
#include "app/player/engine/player_item_opener.h"
#include "app/player/native/picture_in_picture_controller.h"
#include "app/player/session/resume_point.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/providers/accounts/account_use_cases.h"
#include "app/providers/streams/stream_source_builder.h"

#include <algorithm>

namespace tavelin {
namespace {

// One set of hooks shared by all player screens, built on first use and empty until setMenuHooks
// fills it.
PlayerMenuHooks& menuHooks()
{
    static PlayerMenuHooks hooks;
    return hooks;
}

// Lets state() return a reference even before there is a player; being static, it outlives the
// callers.
const PlaybackState& emptyState()
{
    static const PlaybackState state;
    return state;
}

// Cuts towards zero, so 59.9 seconds gives 59.
int wholeSeconds(Micros value) { return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(value).count()); }

} // namespace

PlayerScreenController::PlayerScreenController(QObject* parent) : ScreenController(parent) {}

PlayerScreenController::~PlayerScreenController()
{
    // Covers a page destroyed without onStop. The flag turns false only afterwards, and a
    // coroutine resumed later sees it through its own shared copy.
    onClose();
    *alive_ = false;
}

void PlayerScreenController::setMenuHooks(PlayerMenuHooks hooks) { menuHooks() = std::move(hooks); }

const PlaybackState& PlayerScreenController::state() const { return player_ ? player_->state() : emptyState(); }

// Until onStart has fetched the translator, the key itself comes back as the text.
QString PlayerScreenController::translate(const QString& key, const QVariantMap& arguments) const
{
    return translator_ ? translator_->t(key, arguments) : key;
}

// An answer is out of date once the page closed, a newer opening began, or the page is no longer
// mounted.
bool PlayerScreenController::stale(int generation) const { return closed_ || generation != openGeneration_ || !isMounted(); }

void PlayerScreenController::onStart()
{
    ScreenController::onStart();
    // Arguments that are missing or of another type leave pageParams_ empty, which ends in the
    // missing-parameters error further down.
    if (params().canConvert<PlayerPageParams>() && params().isValid()) pageParams_ = params().value<PlayerPageParams>();

    ServiceLocator& locator = ServiceLocator::instance();
    getSelectedAccount_ = locator.get<GetSelectedAccount>();
    getStreamSource_ = locator.get<GetStreamSource>();
    loadContinueWatching_ = locator.get<LoadContinueWatchingUseCase>();
    continueWatching_ = locator.get<ContinueWatchingController>();
    settings_ = locator.get<PlayerSettingsController>();
    translator_ = locator.get<Translator>();
    pip_ = locator.get<PictureInPictureController>();
    connect(pip_.get(), &PictureInPictureController::stateChanged, this, &PlayerScreenController::pictureInPictureChanged);
    // The desktop build always plays through libmpv.
    player_ = locator.get<PlayerController>(false);
    // Kept beside the player because onClose must still reach the engine when closing the player
    // throws.
    engine_ = player_->dependencies().engine;
    scheduler_ = player_->dependencies().scheduler;

    const VideoFit fit = videoFitFromName(settings_->state().aspect);
    if (fit != player_->state().videoFit) player_->setVideoFit(fit);

    // The connection is kept so that onClose can cut it before the player closes.
    stateSubscription_ = connect(player_.get(), &StateHolderBase::stateChanged, this, &PlayerScreenController::onPlaybackState);
    Q_EMIT playerChanged();

    // Checked only after the subscription is in place, so the error's state change can reach the
    // page.
    if (!pageParams_) {
        player_->setError(translate(messageKey(u"player_error_missing_params")), PlayerFailureCode::missingParams);
        return;
    }
    // The lower bound of 0 keeps the clamp's range valid for an empty queue. With three items a
    // start index of 7 becomes 2; with none it becomes 0, which openItemAt then refuses.
    const int last = std::max(0, static_cast<int>(pageParams_->queue.size()) - 1);
    currentIndex_ = std::clamp(pageParams_->startIndex, 0, last);

    PlayerQueue queue{pageParams_->contentType, pageParams_->queue, currentIndex_, pageParams_->seriesId};
    PlayerItemOpener::Hooks hooks;
    QPointer<PlayerScreenController> self(this);
    // The account is not known yet at this point, so the hook reads it when called. The use cases
    // are captured by value and the screen through a guarded pointer, which leaves the account
    // empty if the screen has gone.
    hooks.lookupResume = [self, continueWatching = continueWatching_, load = loadContinueWatching_](PlayerQueueItem item, StreamType type) {
        return lookupResumePosition(continueWatching, load, self ? self->account_ : std::nullopt, std::move(item), type);
    };
    opener_ = std::make_unique<PlayerItemOpener>(std::move(queue), getStreamSource_, *player_, translator_, std::move(hooks));
    Q_EMIT queueChanged();
    startDetached(startCurrentItem());
}

void PlayerScreenController::onClose()
{
    if (closed_) return;
    // Set before anything is torn down, so a state change or opening caused by the steps below
    // stops at its own check.
    closed_ = true;
    // Makes openings that are still waiting out of date.
    ++openGeneration_;
    if (opener_) opener_->unmount();
    // Cut before the player closes, so its last state changes no longer reach the notice or the
    // step to the next episode.
    QObject::disconnect(stateSubscription_);
    // The timer's callback holds a bare pointer to this controller, so it must not outlast the
    // close.
    countdownTimer_.reset();
    if (player_ && !teardownStarted_) {
        teardownStarted_ = true;
        // Closing the controller saves the last position and lets the engine
        // go; the engine is released also when that fails.
        try {
            player_->close();
        } catch (...) {
            // The engine is let go before the failure is logged, and the exception ends here,
            // because this also runs from the destructor.
            engine_->dispose();
            logger().logError(QStringLiteral("Closing the player failed: ") + describeException(std::current_exception()), kLogTag);
        }
        // Asks the engine itself, so it is disposed after a close that left it running and left
        // alone when it already reports itself disposed.
        if (!engine_->isDisposed()) engine_->dispose();
    }
    if (pip_) pip_->close();
    markInactive();
}

void PlayerScreenController::onStop()
{
    // Teardown comes first, while the base screen has not yet been stopped.
    onClose();
    ScreenController::onStop();
}

QCoro::Task<std::optional<ProviderAccount>> PlayerScreenController::resolvePlayerAccount()
{
    // QCoro 0.8 moves from an lvalue handed to co_return: the member is
    // returned as a copy.
    if (account_) co_return std::optional<ProviderAccount>(account_);
    // A copy in the coroutine's own frame, readable after the controller has been destroyed.
    std::shared_ptr<bool> alive = alive_;
    // Copied for the same reason: the use case must last through the wait whatever happens to the
    // member.
    auto useCase = getSelectedAccount_;
    // Named before the wait: g++ 12 destroys a temporary converted inside a
    // co_await expression twice.
    std::optional<NoParams> none;
    QCoro::Task<Result<SelectedAccount>> selecting = useCase->call(std::move(none));
    const Result<SelectedAccount> result = co_await std::move(selecting);
    // No member may be touched after this point when the flag is false, so the check comes before
    // the account is stored.
    if (!*alive) co_return std::nullopt;
    // A successful answer can still carry no account; that falls through to the error like a
    // failed one.
    if (result.isSuccess() && result.value()->account) {
        account_ = result.value()->account;
        co_return std::optional<ProviderAccount>(account_);
    }
    logger().logError(QStringLiteral("No selected account available for the player"), kLogTag);
    co_return std::nullopt;
}

QCoro::Task<> PlayerScreenController::startCurrentItem()
{
    std::shared_ptr<bool> alive = alive_;
    // Read but not raised: if the user opens another item during the wait, that opening raises it
    // and this one gives up instead of replacing the user's choice.
    const int generation = openGeneration_;
    const std::optional<ProviderAccount> account = co_await resolvePlayerAccount();
    if (!*alive || stale(generation)) co_return;
    if (!account) {
        player_->setError(translate(messageKey(u"player_error_no_account")), PlayerFailureCode::noAccount);
        co_return;
    }
    // The opener needs the account before it is asked to open anything.
    opener_->setAccount(account);
    co_await openItemAt(currentIndex_);
}

QCoro::Task<> PlayerScreenController::openItemAt(int index, std::optional<Micros> resumePosition)
{
    // Bad indexes are dropped before the generation rises, so they do not cancel an opening under
    // way.
    if (closed_ || !opener_ || !pageParams_ || index < 0 || index >= pageParams_->queue.size()) co_return;
    std::shared_ptr<bool> alive = alive_;
    // Raising the number overtakes earlier openings: if item 4 is opened while item 3 still waits,
    // item 3 finds a different number and stops.
    const int generation = ++openGeneration_;
    // The opener moves its index at once; the screen follows it before the
    // source is asked for, so the title changes with the press.
    QCoro::Task<> opening = opener_->openItemAt(index, resumePosition);
    // The task has already run up to its first wait, so the opener's index tells whether it took
    // the request.
    if (opener_->currentIndex() == index) setCurrentIndex(index);
    co_await std::move(opening);
    if (!*alive || closed_ || generation != openGeneration_) co_return;
    // Recorded only when the opener and the player both confirm the item, since retryPlayback
    // relies on it to choose between restarting and opening again.
    if (opener_->hasOpenedItem() && opener_->currentIndex() == index && player_->hasOpenItem()) lastOpenedIndex_ = index;
}

QCoro::Task<> PlayerScreenController::playItemAt(int index)
{
    // An item that failed to open was not recorded as opened, so choosing it again makes a new
    // attempt.
    if (index == currentIndex_ && lastOpenedIndex_ == index) co_return;
    co_await openItemAt(index);
}

void PlayerScreenController::setCurrentIndex(int index)
{
    if (index == currentIndex_ && lastOpenedIndex_) return;
    currentIndex_ = index;
    Q_EMIT queueChanged();
}

// The pointer leads into pageParams_'s own queue, so it is meant for immediate use, and is null
// when the index lies outside the queue.
const PlayerQueueItem* PlayerScreenController::currentQueueItem() const
{
    if (!pageParams_ || currentIndex_ < 0 || currentIndex_ >= pageParams_->queue.size()) return nullptr;
    return &pageParams_->queue.at(currentIndex_);
}

std::optional<int> PlayerScreenController::lastChannelSlot() const { return opener_ ? opener_->previousIndex() : std::nullopt; }

std::optional<int> PlayerScreenController::lastChannelIndex() const
{
    const std::optional<int> slot = lastChannelSlot();
    // The previous slot counts only if it is another item that exists in this queue.
    if (!slot || !pageParams_ || *slot == currentIndex_ || *slot < 0 || *slot >= pageParams_->queue.size()) return std::nullopt;
    return slot;
}

QString PlayerScreenController::contentType() const { return pageParams_ ? pageParams_->contentType : QString(); }

// Read from the route's arguments, which the controller holds before it starts:
// the navigator asks while it builds the page.
std::optional<QRectF> PlayerScreenController::routeLaunchRect() const
{
    if (pageParams_) return pageParams_->launchRect;
    if (!params().canConvert<PlayerPageParams>()) return std::nullopt;
    return params().value<PlayerPageParams>().launchRect;
}

bool PlayerScreenController::hasLaunchRect() const
{
    const std::optional<QRectF> rect = routeLaunchRect();
    // A rectangle without a positive width and height counts as none.
    return rect && rect->isValid();
}

QRectF PlayerScreenController::launchRect() const { return hasLaunchRect() ? *routeLaunchRect() : QRectF(); }

QString PlayerScreenController::currentTitle() const
{
    // The collection's title wins, so the heading stays the same while the queue moves from item
    // to item.
    if (pageParams_ && !pageParams_->collectionTitle.isEmpty()) return pageParams_->collectionTitle;
    const PlayerQueueItem* item = currentQueueItem();
    return item ? item->title : QString();
}

QString PlayerScreenController::currentEpisodeLabel() const
{
    return episodeLabel(currentQueueItem(), pageParams_ ? pageParams_->collectionTitle : QString());
}

QString PlayerScreenController::currentImageUrl() const
{
    const PlayerQueueItem* item = currentQueueItem();
    return item && item->imageUrl ? *item->imageUrl : QString();
}

QString PlayerScreenController::nextEpisodeLabel() const
{
    if (!pageParams_ || currentIndex_ + 1 >= pageParams_->queue.size()) return QString();
    return episodeLabel(&pageParams_->queue.at(currentIndex_ + 1), pageParams_->collectionTitle);
}

bool PlayerScreenController::hasNext() const
{
    const QString type = contentType();
    // Other content types never offer a next item, however long their queue. With three items,
    // index 1 has a next one and index 2 has not.
    return pageParams_ && (type == QStringLiteral("series") || type == QStringLiteral("live")) && currentIndex_ < pageParams_->queue.size() - 1;
}

bool PlayerScreenController::hasPreviousItem() const
{
    const QString type = contentType();
    return (type == QStringLiteral("series") || type == QStringLiteral("live")) && currentIndex_ > 0;
}

bool PlayerScreenController::lastChannelAvailable() const { return isLiveContent() && lastChannelIndex().has_value(); }

int PlayerScreenController::lastSeekOffsetSeconds() const { return wholeSeconds(state().lastSeekOffset); }

// Compared at full precision: a lag of 9.9 seconds does not show the badge yet, 10 does.
bool PlayerScreenController::liveBadgeShown() const { return state().isLive && state().liveLag >= std::chrono::seconds(10); }

int PlayerScreenController::durationSeconds() const { return std::max(0, wholeSeconds(state().duration)); }

int PlayerScreenController::shownSeconds() const
{
    const int shown = wholeSeconds(state().seekPreview.value_or(state().position));
    // The upper end is at least 1, so the range never collapses: position 50 with an unknown
    // duration of 0 gives 1, and 125 in a 120 second video gives 120.
    return std::clamp(shown, 0, std::max(1, durationSeconds()));
}

// While a seek is being previewed its target is shown instead of the playing position.
QString PlayerScreenController::shownTimeText() const { return formatPlaybackTime(state().seekPreview.value_or(state().position)); }

QString PlayerScreenController::durationText() const { return formatPlaybackTime(state().duration); }

QString PlayerScreenController::upNextStage() const
{
    switch (upNext_.stage) {
    case NextEpisodeStage::hidden: return QStringLiteral("hidden");
    case NextEpisodeStage::countdown: return QStringLiteral("countdown");
    case NextEpisodeStage::compact: return QStringLiteral("compact");
    }
    return QStringLiteral("hidden");
}

QObject* PlayerScreenController::engineObject() const { return engine_.get(); }

void PlayerScreenController::onPlaybackState()
{
    if (closed_ || !player_) return;
    const PlaybackState& current = player_->state();
    Q_EMIT playbackChanged();
    followResumeNotice(current);
    // Comes last because it may move the queue on to the next item.
    followUpNext(current);
}

void PlayerScreenController::followResumeNotice(const PlaybackState& current)
{
    if (!opener_) return;
    const std::optional<Micros> notice = opener_->pendingResumeNotice();
    // The notice stays pending until playback really runs, and the next state change asks again.
    if (!notice || !current.playing || current.buffering || !current.errorMessage.isEmpty()) return;
    // Cleared before it is shown, so later state changes do not repeat it; on an unmounted page it
    // is dropped.
    opener_->clearResumeNotice();
    if (!isMounted()) return;
    Q_EMIT resumeNoticeRequested(translate(messageKey(u"player_resumed_at"), {{QStringLiteral("time"), formatPlaybackTime(*notice)}}),
        translate(messageKey(u"player_start_over")), kResumeNoticeMs);
}

void PlayerScreenController::followUpNext(const PlaybackState& current)
{
    UpNextInput input;
    // hasNext() also accepts live channels, so the series check is needed to keep them from
    // advancing by themselves.
    input.eligible = settings_ && settings_->state().autoPlayNext && contentType() == QStringLiteral("series") && hasNext();
    input.hasError = !current.errorMessage.isEmpty();
    input.completed = current.completed;
    input.position = current.position;
    input.duration = current.duration;
    const UpNextDecision decision = decideUpNext(input, upNextFlags_);
    switch (decision.step) {
    case NextEpisodeStep::hide: setUpNext({}); break;
    case NextEpisodeStep::show: setUpNext({decision.stage.value_or(NextEpisodeStage::hidden), decision.seconds}); break;
    case NextEpisodeStep::keep: break;
    case NextEpisodeStep::advance: playUpNextNow(); break;
    case NextEpisodeStep::startFallback: startFallbackCountdown(); break;
    }
}

void PlayerScreenController::setUpNext(UpNextState next)
{
    // Stops the timer before the equality check, so hiding ends a countdown even when the shown
    // state does not change.
    if (next.stage == NextEpisodeStage::hidden) countdownTimer_.reset();
    if (next == upNext_) return;
    upNext_ = next;
    Q_EMIT upNextChanged();
}

void PlayerScreenController::startFallbackCountdown()
{
    // A countdown already showing is left to run; otherwise a repeated request would set it back
    // to 10.
    if (upNext_.stage == NextEpisodeStage::countdown || !scheduler_) return;
    setUpNext({NextEpisodeStage::countdown, 10});
    countdownTimer_.reset();
    countdownLeft_ = 10;
    countdownTimer_ = scheduler_->repeating(std::chrono::seconds(1), [this] {
        const int old = countdownLeft_;
        countdownLeft_ = old - 1;
        // From 10, nine ticks show 9 down to 1, and the tenth finds 1 and plays, ten seconds after
        // the start.
        if (old == 1 || countdownLeft_ < 0) {
            playUpNextNow();
        } else {
            setUpNext({NextEpisodeStage::countdown, countdownLeft_});
        }
    });
}

void PlayerScreenController::playUpNextNow()
{
    // The timer and a state change can both ask to advance; the flag, set before next() runs, lets
    // only the first through and so skips no episode.
    if (upNextFlags_.advanced) return;
    upNextFlags_.advanced = true;
    setUpNext({});
    next();
}

void PlayerScreenController::dismissUpNext()
{
    // The flag is handed to decideUpNext with each state change, while the call below hides the
    // card and stops the countdown.
    upNextFlags_.dismissed = true;
    setUpNext({});
}

QCoro::Task<> PlayerScreenController::retryPlayback()
{
    if (closed_ || !player_) co_return;
    const Micros position = state().position;
    // Positions under 10 seconds are not handed on: a failure at 95 seconds asks to resume there,
    // one at 8 passes no position.
    const std::optional<Micros> resume = position >= std::chrono::seconds(10) ? std::optional<Micros>(position) : std::nullopt;
    // An item that is still open is restarted in place; only one that never opened goes through
    // the opener again.
    if (lastOpenedIndex_ == currentIndex_ && player_->hasOpenItem()) {
        co_await player_->restartAtPosition();
        co_return;
    }
    if (!account_) {
        // The account could not be found before: ask again.
        co_await startCurrentItem();
        co_return;
    }
    co_await openItemAt(currentIndex_, resume);
}

QCoro::Task<> PlayerScreenController::nextItem()
{
    if (!hasNext()) co_return;
    co_await openItemAt(currentIndex_ + 1);
}

QCoro::Task<> PlayerScreenController::previousItem()
{
    if (!hasPreviousItem()) co_return;
    co_await openItemAt(currentIndex_ - 1);
}

QCoro::Task<> PlayerScreenController::lastChannel()
{
    const std::optional<int> index = lastChannelIndex();
    if (!index) co_return;
    co_await openItemAt(*index);
}

QCoro::Task<> PlayerScreenController::exitPlayer()
{
    // Shared with stopForClose, so whichever comes first wins and repeated presses do not go back
    // twice.
    if (exiting_) co_return;
    exiting_ = true;
    if (player_) player_->pause();
    if (isMounted()) goBack();
}

QCoro::Task<> PlayerScreenController::withControlsPinned(std::function<QCoro::Task<>()> action)
{
    // The local copy keeps the player alive through the action and makes sure the one pinned is
    // the one unpinned.
    std::shared_ptr<PlayerController> player = player_;
    if (player) player->pinControls();
    try {
        co_await action();
    } catch (...) {
        // The controls are released on failure too, or they would stay pinned after a menu that
        // threw.
        if (player) player->unpinControls();
        throw;
    }
    if (player) player->unpinControls();
}

std::optional<RemotePlayPayload> PlayerScreenController::buildHandOverPayload() const
{
    HandOverInput input;
    // The pointers lead into this controller's members and are null for what is not there; the
    // input lives only for this call.
    input.params = pageParams_ ? &*pageParams_ : nullptr;
    input.account = account_ ? &*account_ : nullptr;
    input.item = currentQueueItem();
    input.title = currentTitle();
    input.position = state().position;
    input.playing = state().playing;
    input.audio = state().selectedTracks.audio;
    input.subtitle = state().selectedTracks.subtitle;
    // The namespace is needed, since the bare name would find this member function again.
    return tavelin::buildHandOverPayload(input);
}

QCoro::Task<std::optional<RemotePlayPayload>> PlayerScreenController::buildRemotePlayRequest() { co_return buildHandOverPayload(); }

void PlayerScreenController::setRemotePlayBusy(bool busy)
{
    if (!player_) return;
    // Each busy call has to be followed by one that is not, as only that one unpins the controls.
    if (busy) {
        player_->pinControls();
    } else {
        player_->unpinControls();
    }
}

void PlayerScreenController::togglePlayPause()
{
    if (player_) player_->togglePlayPause();
}

void PlayerScreenController::seekForward()
{
    if (player_) startDetached(player_->seekRelative(kSeekStep));
}

void PlayerScreenController::seekBackward()
{
    if (player_) startDetached(player_->seekRelative(-std::chrono::duration_cast<Micros>(kSeekStep)));
}

void PlayerScreenController::changeVolume(int delta)
{
    if (player_) player_->setVolume(state().volume + delta);
}

void PlayerScreenController::setVolume(double level)
{
    // Rounded to the nearest whole level, so 49.6 becomes 50 rather than 49.
    if (player_) player_->setVolume(static_cast<int>(std::lround(level)));
}

void PlayerScreenController::toggleMute()
{
    if (player_) player_->toggleMute();
}

// Starts the coroutine without waiting; playUpNextNow uses this too, from inside a timer tick or
// state change.
void PlayerScreenController::next() { startDetached(nextItem()); }

void PlayerScreenController::playPreviousItem() { startDetached(previousItem()); }

void PlayerScreenController::playLastChannel() { startDetached(lastChannel()); }

void PlayerScreenController::retry() { startDetached(retryPlayback()); }

void PlayerScreenController::goLive()
{
    if (player_) startDetached(player_->goLive());
}

void PlayerScreenController::startOver()
{
    if (player_) startDetached(player_->startOver());
}

void PlayerScreenController::toggleFullscreen()
{
    if (player_) player_->toggleFullscreen();
}

void PlayerScreenController::escape()
{
    // In fullscreen the first press only leaves fullscreen, and the next one leaves the player.
    if (player_ && state().fullscreen) {
        player_->toggleFullscreen();
        return;
    }
    exit();
}

void PlayerScreenController::toggleControls()
{
    if (player_) player_->toggleControls();
}

void PlayerScreenController::showPointer()
{
    if (player_) player_->showPointer();
}

void PlayerScreenController::doubleTapAt(double x, double width)
{
    // The exact middle counts as the right half: at width 400, x 200 seeks forward and 199 back.
    if (x >= width / 2) {
        seekForward();
    } else {
        seekBackward();
    }
}

void PlayerScreenController::previewSeek(double seconds)
{
    // Without a known duration there is nothing to drag along, so the preview is ignored. The end
    // is the duration in whole seconds, so 125.7 allows up to 125.
    if (player_ && durationSeconds() > 0) player_->previewSeek(std::clamp(seconds, 0.0, static_cast<double>(durationSeconds())));
}

void PlayerScreenController::commitSeekDrag()
{
    // Uses the same condition as previewSeek, so a drag that was ignored is not committed either.
    if (player_ && durationSeconds() > 0) startDetached(player_->commitSeekDrag());
}

void PlayerScreenController::exit() { startDetached(exitPlayer()); }

bool PlayerScreenController::stopForClose()
{
    // Unlike exitPlayer this does not navigate, as a minimised player has no page to leave. The
    // result tells the mini player whether this call was the first.
    if (exiting_) return false;
    exiting_ = true;
    if (player_) player_->pause();
    return true;
}

// The controller goes in as a coroutine parameter, which is copied into the frame; a capture would
// vanish with the temporary lambda.
void PlayerScreenController::togglePictureInPicture()
{
    if (!pip_) return;
    // The answer to "enter" may come after the page closed: the call keeps the controller.
    startDetached([](std::shared_ptr<PictureInPictureController> pip) -> QCoro::Task<> { co_await pip->toggle(); }(pip_));
}

bool PlayerScreenController::pictureInPictureActive() const { return pip_ && pip_->state().active; }

void PlayerScreenController::runMenu(const PlayerMenuHooks::Menu& menu)
{
    // An unset hook does nothing, and a closed page opens no menu.
    if (!menu || closed_) return;
    QPointer<PlayerScreenController> self(this);
    // The lambda's captures live in the lambda object, not in its coroutine; withControlsPinned
    // holds that object until the menu finishes, which keeps them valid.
    startDetached(withControlsPinned([self, menu]() -> QCoro::Task<> {
        if (!self) co_return;
        co_await menu(*self);
    }));
}

void PlayerScreenController::openSubtitleMenu() { runMenu(menuHooks().subtitles); }
void PlayerScreenController::openAudioMenu() { runMenu(menuHooks().audio); }
void PlayerScreenController::openAspectMenu() { runMenu(menuHooks().aspect); }
void PlayerScreenController::openSettingsMenu() { runMenu(menuHooks().settings); }
// A menu is available exactly when its hook has been set, the same test runMenu makes.
bool PlayerScreenController::subtitleMenuAvailable() const { return bool(menuHooks().subtitles); }
bool PlayerScreenController::audioMenuAvailable() const { return bool(menuHooks().audio); }
bool PlayerScreenController::aspectMenuAvailable() const { return bool(menuHooks().aspect); }
bool PlayerScreenController::settingsMenuAvailable() const { return bool(menuHooks().settings); }

RouteEntry playerRouteEntry()
{
    // The factory makes a new controller at each call, which matters because a closed one cannot
    // be started again: closed_ is never cleared here.
    return appRoute(PlayerScreenController::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/PlayerPage/qml/PlayerPage.qml")),
        [] { return std::make_unique<PlayerScreenController>(); });
}

} // namespace tavelin
