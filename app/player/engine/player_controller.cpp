/*
 * Turns requests to play an item into attempts on the media engine and folds the engine's reports
 * into one PlaybackState. An open loads the stored track choice, sets the item's fields and starts
 * an attempt; a refusal, an engine error during the start or a failed start check sends retryOpen
 * up the ladder until the start is confirmed or the tries run out. A live stream that stalls later
 * goes through reconnectLive and restartCurrent instead. The open and retry coroutines compare
 * their generation with the current one after a wait and end if it is stale. Coroutines may
 * outlive the controller, so they test the shared alive flag before touching a member again.
 */
#include "app/player/engine/player_controller.h"

#include "app/catalog/lists/continue_watching_controller.h"
#include "app/core/app_logger.h"
#include "app/core/detached_task.h"
#include "app/core/message_key.h"
#include "app/kit/localization/translator.h"
#include "app/kit/window/window_service.h"
#include "app/player/engine/engine_options.h"
#include "app/player/session/start_check.h"
#include "app/player/settings/player_settings_use_cases.h"
#include "app/player/tracks/track_selection.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tavelin {
namespace {

const QString kOpenFailed = QStringLiteral("open failed");

// Cuts towards zero instead of rounding: 61,900,000 microseconds give 61.
std::int64_t wholeSeconds(Micros value) { return std::chrono::duration_cast<std::chrono::seconds>(value).count(); }

bool hasRealTrack(const QList<MediaTrack>& tracks)
{
    return std::any_of(tracks.begin(), tracks.end(), [](const MediaTrack& track) { return track.isReal(); });
}

// A value that is unreadable, invalid or not a number gives nullopt. A width of 0 is passed on as
// 0, so callers can tell "no answer" from "no picture size".
std::optional<int> widthProperty(const MediaEngine& engine, const QString& name)
{
    const std::optional<QVariant> value = engine.readProperty(name);
    if (!value || !value->isValid()) return std::nullopt;
    bool ok = false;
    const int width = value->toInt(&ok);
    return ok ? std::optional<int>(width) : std::nullopt;
}

// The saver is handed this function instead of the controller itself; without a continue-watching
// controller a write ends at once and stores nothing.
ProgressWriter continueWatchingWriter(std::shared_ptr<ContinueWatchingController> continueWatching)
{
    return [continueWatching](ProgressSave save) -> QCoro::Task<> {
        if (!continueWatching) co_return;
        co_await continueWatching->saveProgress(save.positionSeconds, save.streamId, save.streamType, save.seriesId, save.durationSeconds);
    };
}

// Marks the retry loop of a generation as running for as long as it lives.
class RetryLoopMark {
public:
    // Sets the mark on construction and takes it back in the destructor, so each co_return of
    // retryOpen releases it without code of its own.
    RetryLoopMark(std::shared_ptr<bool> alive, std::optional<int>* mark, int generation)
        : alive_(std::move(alive)), mark_(mark), generation_(generation)
    {
        *mark_ = generation;
    }
    ~RetryLoopMark()
    {
        // The mark lives in the controller, which may be gone by now.
        if (!*alive_) return;
        // A newer generation may have set its own mark by now: the loop of generation 4, ending
        // late, must not erase the mark of generation 5, or a second loop could start beside that
        // one.
        if (*mark_ == generation_) mark_->reset();
    }

private:
    std::shared_ptr<bool> alive_;
    std::optional<int>* mark_;
    int generation_;
};

} // namespace

// The primary address comes first and is kept even when empty, so the result has at least one
// entry. Empty fallbacks and repeats of the primary are dropped, repeats among the fallbacks are
// not: primary A with fallbacks "", A, B, B gives A, B, B.
QStringList candidateUrlsFor(const QString& primaryUrl, const QStringList& fallbackUrls)
{
    QStringList candidates{primaryUrl};
    for (const QString& url : fallbackUrls) {
        if (!url.isEmpty() && url != primaryUrl) candidates.append(url);
    }
    return candidates;
}

// The episodes of a series share one key, so a language chosen in one applies to the next. A
// series item without a series id falls through to the "movie:" key of its stream id; live items
// have no key and therefore no stored choice.
std::optional<QString> trackChoiceKeyFor(std::optional<StreamType> type, const std::optional<QString>& streamId,
    const std::optional<QString>& seriesId)
{
    if (!type || *type == StreamType::live) return std::nullopt;
    if (*type == StreamType::series && seriesId && !seriesId->isEmpty()) return QStringLiteral("series:") + *seriesId;
    if (!streamId) return std::nullopt;
    return QStringLiteral("movie:") + *streamId;
}

// Subtitles switched off count as a choice, even with no language set.
bool isEmptyTrackChoice(const TrackChoice& choice)
{
    return !choice.audioLanguage && !choice.subtitleLanguage && !choice.subtitlesOff;
}

QString deviceLanguage()
{
    const QLocale locale = QLocale::system();
    // The C locale is named "C" and would otherwise come out as the language "c".
    if (locale.language() == QLocale::C) return QStringLiteral("en");
    // Keeps the part before the first underscore: "pt_BR" gives "pt".
    const QString code = locale.name().section(u'_', 0, 0).toLower();
    return code.isEmpty() ? QStringLiteral("en") : code;
}

// The dependencies are moved into deps_ first; what is built after that has to read deps_, since
// the parameter is left moved-from.
PlayerController::PlayerController(PlayerControllerDependencies dependencies, QObject* parent)
    : StateHolder<PlaybackState>(PlaybackState(), parent), deps_(std::move(dependencies)), engine_(deps_.engine),
      reconnect_(deps_.scheduler),
      watch_([this](const QString& name, AnalyticsParams parameters) { logEvent(name, std::move(parameters)); },
          [this]() -> std::optional<AnalyticsParams> {
              // Without a stream id there is no item to report on, so the watch analytics get no
              // base parameters.
              if (!streamId_) return std::nullopt;
              return analyticsBase();
          }),
      progress_(continueWatchingWriter(deps_.continueWatching), deps_.scheduler)
{
    MediaEngine* engine = engine_.get();
    // The connections are kept in a list so that close can cut them before it disposes of the
    // engine; the window's connections join the same list below.
    engineConnections_ = {
        connect(engine, &MediaEngine::positionChanged, this, &PlayerController::onPosition),
        connect(engine, &MediaEngine::durationChanged, this, &PlayerController::onDuration),
        connect(engine, &MediaEngine::playingChanged, this, &PlayerController::onPlaying),
        connect(engine, &MediaEngine::completedChanged, this, &PlayerController::onCompleted),
        connect(engine, &MediaEngine::bufferingChanged, this, &PlayerController::onBuffering),
        connect(engine, &MediaEngine::tracksChanged, this, &PlayerController::onTracks),
        connect(engine, &MediaEngine::selectedTracksChanged, this, &PlayerController::onSelectedTracks),
        connect(engine, &MediaEngine::videoWidthChanged, this, &PlayerController::onVideoWidth),
        connect(engine, &MediaEngine::errorOccurred, this, &PlayerController::onEngineError),
        connect(engine, &MediaEngine::volumeChanged, this, &PlayerController::onVolume),
    };
    watchTick_ = deps_.scheduler->repeating(std::chrono::duration_cast<Milliseconds>(WatchAnalytics::kTick), [this] { onWatchTick(); });
    if (WindowService* window = deps_.windowService.get()) {
        engineConnections_.append(connect(window, &WindowService::fullScreenEntered, this, &PlayerController::onEnterFullscreen));
        engineConnections_.append(connect(window, &WindowService::fullScreenLeft, this, &PlayerController::onLeaveFullscreen));
        // A page opened while the window already is in full screen.
        if (window->isFullScreen()) onEnterFullscreen();
    }
}

// Closing comes first because it still uses the members. The flag is cleared afterwards, and
// coroutines that hold a copy of the shared pointer read it when they run on and leave the
// destroyed controller alone.
PlayerController::~PlayerController()
{
    close();
    *alive_ = false;
}

// One call makes one copy and hands it on once, so fields that belong together should change in
// one call; spread over two, views could see the state in between.
void PlayerController::update(const std::function<void(PlaybackState&)>& change)
{
    PlaybackState next = state();
    change(next);
    emitIfOpen(*this, std::move(next));
}

// The attempt generation moves on in startOpen, in close, and in confirmStart when it ends a
// waiting retry. Steps up the ladder keep the generation, since they belong to the same start.
bool PlayerController::attemptIsStale(int attemptGeneration) const { return isClosed() || attemptGeneration != attemptGeneration_; }

// The open generation moves on in open, restartCurrent and close, so an open that still waits for
// a stored choice gives way to whichever of these came later.
bool PlayerController::openIsSuperseded(int openGeneration) const { return isClosed() || openGeneration != openGeneration_; }

QString PlayerController::translate(const QString& key) const { return deps_.translator ? deps_.translator->t(key) : key; }

// A failed load looks like an empty choice, so open goes on to the shared key and then to its
// defaults instead of failing.
QCoro::Task<TrackChoice> PlayerController::loadChoice(QString key)
{
    std::optional<QString> parameter = std::move(key);
    const Result<TrackChoice> result = co_await deps_.loadTrackChoice->call(std::move(parameter));
    co_return result.isSuccess() ? *result.value() : TrackChoice();
}

// Ends the item before, waits for what has to be loaded, and then replaces the item's fields in
// one go without another wait between them. A later open can thus overtake this one during the
// loading without finding fields of two items mixed.
QCoro::Task<> PlayerController::open(PlayerOpenRequest request)
{
    // This copy lives in the coroutine's frame, so it can still be read when the controller, and
    // alive_ with it, is gone.
    Alive alive = alive_;
    if (isClosed()) co_return;
    const int openGeneration = ++openGeneration_;
    // The item before this one ends here.
    saveProgressIfMoved();
    // Has to run before the fields below are replaced: the duration in the state and the ids
    // handed to the analytics still belong to the item that ends.
    finishWatch();
    liveRowWritten_ = false;
    preferredLanguage_ = request.preferredLanguage.isEmpty() ? deviceLanguage() : request.preferredLanguage;
    cancelReconnectTimers();
    reconnect_.resetAttempts();
    // The speed belongs to one item. It is set back on the engine as well, because the engine
    // stays the same from item to item.
    if (state().speed != 1.0) {
        update([](PlaybackState& s) { s.speed = 1.0; });
        try {
            co_await engine_->setRate(1.0);
        } catch (const EngineError& error) {
            if (!*alive) co_return;
            deps_.logger->logError(QStringLiteral("Failed to reset the speed: ") + scrubErrorText(error.text()), kLogTag);
        }
        if (!*alive || openIsSuperseded(openGeneration)) co_return;
    }

    const std::optional<QString> key = trackChoiceKeyFor(request.streamType, request.streamId, request.seriesId);
    TrackChoice choice;
    if (key) {
        QString itemKey = *key;
        choice = co_await loadChoice(std::move(itemKey));
        if (!*alive || openIsSuperseded(openGeneration)) co_return;
        // An item without a choice of its own takes the one last made for any item, which
        // rememberTrackChoice keeps under the shared key.
        if (isEmptyTrackChoice(choice)) {
            QString sharedKey = lastTrackChoiceKey;
            choice = co_await loadChoice(std::move(sharedKey));
            if (!*alive || openIsSuperseded(openGeneration)) co_return;
        }
    }
    // From here to startOpen nothing waits, so no other open can slip in between these
    // assignments.
    trackChoiceKey_ = key;
    trackChoice_ = isEmptyTrackChoice(choice) ? std::nullopt : std::optional<TrackChoice>(choice);
    subtitleChosenByUser_ = false;

    headers_ = request.headers;
    streamId_ = request.streamId;
    streamType_ = request.streamType;
    seriesId_ = request.seriesId;
    requestedResume_ = request.resumePosition;

    watch_.reset();
    AnalyticsParams start = analyticsBase();
    start.insert(QStringLiteral("resume"), request.resumePosition > Micros(0));
    logEvent(QStringLiteral("watch_start"), start);

    // Progress is counted from the resume point, not from 0, so that coming back to the point is
    // not itself taken for watching.
    progress_.reset(request.resumePosition);
    resume_.clear();
    // A seek made in the item before must not serve as the base of a chained seek in this one.
    lastSeekTarget_.reset();
    lastSeekAt_.reset();
    pausedByUser_ = false;
    liveResumeCheck_.reset();
    resetLiveTimers();

    candidates_ = candidateUrlsFor(request.primaryUrl, request.fallbackUrls);
    watch_.markOpenStarted(deps_.clock->now());
    co_await startOpen(false);
}

// Opens the same item again with its addresses, headers and track choice as they are. Without a
// stream id or addresses there is nothing to open and the call does nothing.
QCoro::Task<> PlayerController::restartCurrent(std::optional<Micros> resumePosition, bool reconnecting)
{
    if (isClosed() || !streamId_ || candidates_.isEmpty()) co_return;
    ++openGeneration_;
    resetLiveTimers();
    // A restart is not a new start of watching: no latency is reported for it.
    watch_.forgetOpenStart();
    // Without a position the earlier resume point stays in force. Callers that want the beginning
    // must therefore pass 0 and not nullopt.
    if (resumePosition && !isLive()) {
        requestedResume_ = *resumePosition;
        progress_.reset(*resumePosition);
    }
    co_await startOpen(reconnecting);
}

// Begins a new attempt generation with fresh counters and a cleared state, then opens the current
// rung. open and restartCurrent both come through here, so what must be reset for either belongs
// here.
QCoro::Task<> PlayerController::startOpen(bool reconnecting)
{
    Alive alive = alive_;
    // A reconnect keeps the rung that was playing before the drop; other starts begin with the
    // first address, the first user agent and hardware decoding.
    if (!reconnecting) ladder_ = OpenCandidate{};
    awaitingStart_ = true;
    retryLoopGeneration_.reset();
    attempts_ = 0;
    rateLimitRetries_ = 0;
    // The budget grows with the number of addresses: two give 2 * 4 + 3 = 11 retries after the
    // first open, and the twelfth call for a retry gives up. Repeats on the same rung use it up
    // too.
    attemptBudget_ = static_cast<int>(candidates_.size()) * 4 + 3;
    // The generation moves on before the wait of an older loop is released,
    // so that loop finds itself stale and ends.
    const int generation = ++attemptGeneration_;
    cancelRetryWait();
    startCheckExtended_ = false;
    audioChoiceDone_ = false;
    subtitleChoiceDone_ = false;
    pendingAudio_.reset();
    const bool live = isLive();
    update([&](PlaybackState& s) {
        // The position and length of what played before belong to another
        // medium: kept, they would be saved as this item's progress until
        // the engine reports anew.
        s.position = Micros(0);
        s.duration = Micros(0);
        s.buffering = true;
        s.completed = false;
        s.errorMessage.clear();
        s.isLive = live;
        s.liveLag = Micros(0);
        s.seekPreview.reset();
        s.reconnecting = reconnecting;
        s.audioOnly = false;
        s.retryAttempt = 0;
        s.retryTotal = 0;
        // Real tracks left over from the earlier medium would make the start check believe that
        // this one has video or audio.
        s.tracks = TrackLists::initial();
        s.selectedTracks = TrackSelection();
    });
    const bool finished = co_await openStream(generation);
    if (!*alive || finished) co_return;
    // A refused open brings no engine text to classify, so the loop starts with a fixed one.
    startDetached(retryOpen(generation, kOpenFailed));
}

// Opens the rung the ladder stands on. True means the caller has nothing more to do, because the
// open was accepted, the attempt was replaced, or an error is already shown; false asks for the
// next retry. Since the engine calls wait, the generation is checked again after each of them.
QCoro::Task<bool> PlayerController::openStream(int generation)
{
    Alive alive = alive_;
    startCheckTimer_.reset();
    // The signs of a start are gathered anew for each rung; position advances of the rung before
    // would otherwise help this one pass the start check.
    lastStartPosition_.reset();
    startAdvances_ = 0;
    attemptOnEngine_ = false;
    if (!*alive || attemptIsStale(generation)) co_return true;
    if (ladder_.urlIndex >= candidates_.size()) {
        awaitingStart_ = false;
        setError(translate(QStringLiteral("player_error_playback_failed")), PlayerFailureCode::playbackFailed);
        co_return true;
    }
    const QString url = candidates_.at(ladder_.urlIndex);
    QString userAgent;
    // A user agent given with the request wins over the ladder's, in either spelling. The ladder
    // still moves through its user agent indexes then, but the text sent stays the same.
    if (const QString* given = headers_.find(QStringLiteral("User-Agent"))) {
        userAgent = *given;
    } else if (const QString* lower = headers_.find(QStringLiteral("user-agent"))) {
        userAgent = *lower;
    } else {
        userAgent = userAgentForIndex(ladder_.userAgentIndex);
    }
    try {
        // Options go to the engine before the stop and the open, so that the new medium is opened
        // with the decoding mode and language of this rung.
        EngineAttempt attempt{headers_, ladder_.hardwareDecoding, isLive(), preferredLanguage_, userAgent, url};
        co_await applyEngineOptions(*engine_, std::move(attempt));
        if (!*alive || attemptIsStale(generation)) co_return true;
        // From the stop on, the engine reports only what this attempt opens.
        attemptOnEngine_ = true;
        co_await engine_->stop();
        if (!*alive || attemptIsStale(generation)) co_return true;
        QString openUrl = url;
        OrderedTextMap requestHeaders = mediaRequestHeaders(userAgent, headers_);
        co_await engine_->open(std::move(openUrl), std::move(requestHeaders));
        if (!*alive || attemptIsStale(generation)) co_return true;

        if (!isLive() && requestedResume_ > Micros(0)) {
            // Armed before the seek is tried, so the resume point is kept even when the engine
            // refuses; the position and duration events then bring it back.
            resume_.arm(requestedResume_, deps_.clock->now());
            try {
                co_await engine_->seek(requestedResume_);
            } catch (const EngineError&) {
                // Before the media is loaded mpv may refuse to seek; the
                // seek is made again once the duration is known.
            }
            if (!*alive || attemptIsStale(generation)) co_return true;
        } else {
            resume_.clear();
        }
        // A resumed item saves nothing before it is back at its point.
        progress_.setEnabled(!resume_.isPending());
        if (!isLive()) startProgressTimer();
        scheduleControlsHide();
        // Live streams get the monitor for stalls and lag, other items the progress timer; neither
        // kind runs both.
        if (isLive()) startLiveMonitor();
        // An accepted open does not prove that anything plays, so the start is still judged after
        // a delay.
        scheduleStartCheck(generation);
        co_return true;
    } catch (const EngineUnavailableError& error) {
        // No other address or decoder can help: there is no engine to play with.
        if (!*alive || attemptIsStale(generation)) co_return true;
        deps_.logger->logError(QStringLiteral("Failed to open stream: ") + error.text(), kLogTag);
        setError(translate(messageKey(u"player_error_engine_unavailable")), PlayerFailureCode::playbackFailed);
        // Returning true keeps retryOpen from climbing the rest of the ladder.
        co_return true;
    } catch (const std::exception& error) {
        // A refusal of an attempt that a newer one or close replaced says nothing.
        if (!*alive || attemptIsStale(generation)) co_return true;
        deps_.logger->logError(QStringLiteral("Failed to open stream: ") + scrubErrorText(describeException(error)), kLogTag);
        co_return false;
    }
}

// Logs what is not mere chatter, and acts on it only while a start is being waited for.
void PlayerController::onEngineError(const QString& text)
{
    if (isClosed() || text.isEmpty()) return;
    const QString scrubbed = scrubErrorText(text);
    if (isBenignEngineMessage(scrubbed)) return;
    deps_.logger->logError(QStringLiteral("Player error: ") + scrubbed, kLogTag);
    // Once playback has begun errors are only logged; a live stream that
    // stalls is caught by its own watch. Nor does the media an attempt
    // replaces speak for it while the attempt is being prepared.
    if (!awaitingStart_ || !attemptOnEngine_) return;
    // A bad address moves the ladder to the next address rather than trying
    // the same one again without hardware decoding.
    if (!isTooManyRequests(scrubbed) && (isSourceFailure(scrubbed) || !isDecoderFailure(scrubbed))) {
        // Leaves the current rung looking as if hardware decoding had already been tried without
        // success. From address 0 with hardware decoding on, the ladder then goes to address 1
        // instead of address 0 with it off.
        ladder_.hardwareDecoding = false;
    }
    // The raw text is passed on, not the scrubbed one, because retryDelay looks for a
    // "retry-after" in it. If a loop of this generation already runs, retryOpen returns at once
    // and this text is dropped, but the change to the ladder above still counts.
    startDetached(retryOpen(attemptGeneration_, text));
}

// Waits, picks a rung and opens it, until an open is accepted, the attempt goes stale or the tries
// run out. The counters are members, so a later error of the same attempt starts a new loop that
// goes on with the same budget.
QCoro::Task<> PlayerController::retryOpen(int generation, QString text)
{
    Alive alive = alive_;
    // One loop per generation: a burst of engine errors would otherwise climb several rungs at
    // once.
    if (!*alive || attemptIsStale(generation) || retryLoopGeneration_ == generation) co_return;
    RetryLoopMark mark(alive, &retryLoopGeneration_, generation);
    QString current = std::move(text);
    for (;;) {
        if (!*alive || attemptIsStale(generation)) co_return;
        ++attempts_;
        if (attempts_ > attemptBudget_) {
            awaitingStart_ = false;
            failClassified(current);
            co_return;
        }
        // A server that asks for patience gets up to three retries on the same rung, with n = 1, 2
        // and 3 for the delay. The fourth such answer in a row moves to the next rung with n = 0
        // and clears the count.
        const bool sameCandidate = isTooManyRequests(scrubErrorText(current)) && rateLimitRetries_ < 3;
        co_await waitBeforeRetry(retryDelay(current, sameCandidate ? rateLimitRetries_ + 1 : 0));
        if (!*alive || attemptIsStale(generation)) co_return;
        if (sameCandidate) {
            ++rateLimitRetries_;
        } else {
            rateLimitRetries_ = 0;
            // nextCandidate works from the ladder as it stands after the wait, so hardware
            // decoding switched off by an error in the meantime is taken into account.
            const std::optional<OpenCandidate> next =
                nextCandidate(ladder_, kUserAgentCount, true, static_cast<int>(candidates_.size()));
            if (!next) {
                awaitingStart_ = false;
                failClassified(current);
                co_return;
            }
            ladder_ = *next;
        }
        startCheckExtended_ = false;
        const int total = std::max(1, static_cast<int>(candidates_.size()) * 4);
        // The budget is larger than the total shown, so the number is capped: with two addresses
        // the total is 8, and retries 9 to 11 still show 8 of 8.
        const int attempt = std::min(attempts_, total);
        update([&](PlaybackState& s) {
            s.buffering = true;
            s.errorMessage.clear();
            s.retryAttempt = attempt;
            s.retryTotal = total;
        });
        const bool finished = co_await openStream(generation);
        if (!*alive || finished) co_return;
        // The next round judges this refusal, not the text that started the loop, so an earlier
        // "too many requests" does not hold it on the rung.
        current = kOpenFailed;
    }
}

// The timer and cancelRetryWait complete the same shared waiter, and the caller cannot tell which
// of them ended the wait. It must therefore check its generation afterwards. This coroutine
// touches no member once it has waited.
QCoro::Task<> PlayerController::waitBeforeRetry(std::chrono::milliseconds delay)
{
    cancelRetryWait();
    auto waiter = std::make_shared<Completion>();
    retryWaiter_ = waiter;
    retryTimer_ = deps_.scheduler->singleShot(delay, [waiter] { waiter->complete(); });
    auto awaiter = Completion::waitFor(waiter);
    co_await awaiter;
}

// Completes the waiter instead of just dropping the timer; a loop whose waiter is not completed
// would stay suspended and not reach its stale check.
void PlayerController::cancelRetryWait()
{
    retryTimer_.reset();
    // Every caller has moved the generations on first, so the released loop
    // ends at its next check.
    if (auto waiter = std::exchange(retryWaiter_, nullptr)) waiter->complete();
}

// Only the last text decides the class: after a refused open that is the fixed "open failed",
// whatever the engine said earlier.
void PlayerController::failClassified(const QString& text)
{
    const PlaybackFailureClass failureClass = classifyError(scrubErrorText(text));
    setError(translate(messageKey(failureClass)), failureCode(failureClass));
}

// The one way to a shown error: reports it, ends the start, clears the timers and stops the
// engine. The message left in the state also holds reconnectLive back until a new open clears it.
void PlayerController::setError(const QString& message, PlayerFailureCode code)
{
    if (isClosed()) return;
    if (streamId_) {
        AnalyticsParams parameters = analyticsBase();
        parameters.insert(QStringLiteral("reason"), wireText(code));
        logEvent(QStringLiteral("watch_error"), parameters);
    }
    reportStartLatency(false);
    // Cleared before the engine is stopped, so that errors the stop itself causes are logged and
    // start no retry.
    awaitingStart_ = false;
    startCheckTimer_.reset();
    cancelReconnectTimers();
    update([&](PlaybackState& s) {
        s.errorMessage = message;
        s.buffering = false;
        s.reconnecting = false;
        s.audioOnly = false;
        s.retryAttempt = 0;
        s.retryTotal = 0;
    });
    stopEngineQuietly();
}

void PlayerController::stopEngineQuietly()
{
    // The lambda captures nothing and takes its pointers by value. The coroutine's frame then owns
    // the engine and the logger, and the stop can finish after the controller is gone.
    auto stop = [](std::shared_ptr<MediaEngine> engine, std::shared_ptr<AppLogger> logger) -> QCoro::Task<> {
        try {
            co_await engine->stop();
        } catch (const EngineError& error) {
            // The error is already shown; a stop that fails changes nothing for the user.
            logger->logIf(QStringLiteral("Engine stop after an error failed: ") + scrubErrorText(error.text()), kLogTag,
                !engine->isDisposed());
        }
    };
    startDetached(stop(engine_, deps_.logger));
}

void PlayerController::scheduleStartCheck(int generation)
{
    startCheckTimer_.reset();
    // The picture may have arrived while the open was still being awaited; the start is then
    // confirmed and needs no check.
    if (!awaitingStart_) return;
    startCheckTimer_ = deps_.scheduler->singleShot(std::chrono::duration_cast<Milliseconds>(kStartCheckDelay),
        [this, generation] { onStartCheck(generation); });
}

// Collects the signs of playback and leaves the verdict to judgeStart. It does nothing if a video
// width confirmed the start first or another attempt took over.
void PlayerController::onStartCheck(int generation)
{
    if (attemptIsStale(generation) || !awaitingStart_) return;
    StartProbe probe;
    // Read from the engine at this moment, because the state holds no width.
    probe.outputWidth = widthProperty(*engine_, QStringLiteral("video-out-params/w"));
    probe.hasVideoTrack = hasRealTrack(state().tracks.video);
    probe.hasAudioTrack = hasRealTrack(state().tracks.audio);
    probe.playing = state().playing;
    probe.buffering = state().buffering;
    probe.positionAdvances = startAdvances_;
    probe.extended = startCheckExtended_;
    probe.hardwareDecoding = ladder_.hardwareDecoding;
    const StartCheckResult result = judgeStart(probe);
    switch (result.verdict) {
    case StartVerdict::picture: confirmStart(); break;
    case StartVerdict::audioOnly:
        update([](PlaybackState& s) { s.audioOnly = true; });
        confirmStart();
        break;
    case StartVerdict::extend:
        // The next probe carries this flag, which tells judgeStart that the extra time has already
        // been given.
        startCheckExtended_ = true;
        startCheckTimer_ = deps_.scheduler->singleShot(std::chrono::duration_cast<Milliseconds>(kStartCheckDelay),
            [this, generation] { onStartCheck(generation); });
        break;
    case StartVerdict::failed:
        startCheckTimer_.reset();
        // As with an engine error, this makes the ladder skip the software rung of this address.
        if (result.switchOffHardwareDecoding) ladder_.hardwareDecoding = false;
        startDetached(retryOpen(generation, QString::fromLatin1(kNoVideoAfterTimeout)));
        break;
    }
}

// Reached by a first video width or by a start check that finds a picture or sound. From here on
// engine errors are only logged, and buffering counts for the watchdog and the analytics.
void PlayerController::confirmStart()
{
    awaitingStart_ = false;
    // An error seen while the attempt was starting may have begun a retry
    // that still waits; the picture came after all, so the attempt stands.
    // A retry that is opening already carries on with its own attempt.
    if (retryLoopGeneration_ == attemptGeneration_ && retryWaiter_) {
        // Moves on before the wait is released, so the released loop finds itself stale and does
        // not replace the stream that now plays.
        ++attemptGeneration_;
        cancelRetryWait();
    }
    reportStartLatency(true);
    writeLiveRow();
    startCheckTimer_.reset();
    if (state().retryAttempt != 0 || state().reconnecting) {
        update([](PlaybackState& s) {
            s.reconnecting = false;
            s.retryAttempt = 0;
            s.retryTotal = 0;
        });
    }
    // The count of reconnects is not cleared at once: reconnectLive cancels this reset, so a
    // stream that drops again soon keeps its count and can run out of tries.
    if (reconnect_.attempts() > 0) reconnect_.armCounterReset();
}

// Puts a live channel in the continue-watching list, with position 0 and no duration. The flag is
// cleared in open alone, so reconnects and restarts of the same channel write no second row.
void PlayerController::writeLiveRow()
{
    if (!isLive() || !streamId_ || liveRowWritten_) return;
    liveRowWritten_ = true;
    startDetached(progress_.write(ProgressSave{0, *streamId_, StreamType::live, std::nullopt, std::nullopt}));
}

void PlayerController::reconnectLive()
{
    // A completed stream, long buffering and a frozen position can all report the same drop, so a
    // reconnect already waiting swallows the rest. During a start the retry ladder is in charge,
    // and after a shown error nothing reconnects by itself.
    if (isClosed() || !isLive() || awaitingStart_ || reconnect_.isWaiting() || !state().errorMessage.isEmpty()) return;
    reconnect_.cancelWatchdog();
    reconnect_.cancelCounterReset();
    // Tested before scheduling, so a stream that has used up its reconnects ends with an error
    // instead of waiting once more.
    if (reconnect_.isExhausted()) {
        setError(translate(messageKey(u"player_error_stream_lost")), PlayerFailureCode::streamLost);
        return;
    }
    reconnect_.schedule([this] {
        if (isClosed()) return;
        // The ladder stays where it was; attempts and budget start afresh.
        startDetached(restartCurrent(std::nullopt, true));
    });
    update([](PlaybackState& s) { s.reconnecting = true; });
}

void PlayerController::watchBuffering(bool buffering)
{
    if (!isLive()) return;
    reconnect_.watchBuffering(buffering, [this] {
        if (isClosed()) return;
        // The state is read again when the watchdog fires, since by then the buffering may have
        // ended or the user may have paused.
        if (state().buffering && state().playing) reconnectLive();
    });
}

void PlayerController::startLiveMonitor()
{
    liveMonitorTimer_ = deps_.scheduler->repeating(std::chrono::seconds(1), [this] { onLiveMonitorTick(); });
}

// Runs once a second while a live stream is open, and looks for a position that stands still
// without a reason and for the lag behind the live edge.
void PlayerController::onLiveMonitorTick()
{
    if (isClosed()) return;
    const Micros position = state().position;
    // A position that stands still while paused, buffering or starting is expected and must not
    // count as frozen.
    const bool counts = state().playing && !state().buffering && !awaitingStart_;
    if (frozen_.sample(position, counts)) reconnectLive();
    if (const std::optional<Micros> lag = lag_.tick(position, deps_.clock->now(), state().liveLag)) {
        update([&](PlaybackState& s) { s.liveLag = *lag; });
    }
}

// Called before a new open or restart, so the monitor of a live stream does not go on ticking over
// a movie opened after it. The pending start check goes too, because it belongs to the old
// attempt.
void PlayerController::resetLiveTimers()
{
    frozen_.reset();
    liveMonitorTimer_.reset();
    startCheckTimer_.reset();
    lag_.reset();
}

void PlayerController::onWatchTick()
{
    if (isClosed()) return;
    watch_.onTick(state().playing, state().buffering);
}

void PlayerController::finishWatch() { watch_.finishWatch(state().duration, deps_.clock->now()); }

// A length that comes to 0 whole seconds is saved as unknown: 900,000 microseconds count as no
// duration, not as a medium of length 0.
ProgressSave PlayerController::progressSaveAt(Micros position) const
{
    const std::int64_t duration = wholeSeconds(state().duration);
    return ProgressSave{wholeSeconds(position), streamId_.value_or(QString()), streamType_.value_or(StreamType::movie),
        duration > 0 ? std::optional<std::int64_t>(duration) : std::nullopt, seriesId_};
}

void PlayerController::saveProgressIfMoved()
{
    // savesProgress is asked first, so takeIfMoved is not called for an item that keeps no
    // progress.
    if (!savesProgress() || !progress_.takeIfMoved(state().position)) return;
    startDetached(saveProgress(state().position));
}

// A QCoro task runs at once up to its first suspension. The ids and the duration are therefore
// read before open, which calls this for the item that ends, can replace them.
QCoro::Task<> PlayerController::saveProgress(Micros position)
{
    if (!savesProgress()) co_return;
    co_await progress_.write(progressSaveAt(position));
}

void PlayerController::startProgressTimer()
{
    progress_.startTimer([this] {
        if (!isClosed()) saveProgressIfMoved();
    });
}

// Fed with each reported position while the guard decides whether the item is back at its resume
// point, needs another seek, or should be left where it is.
void PlayerController::guardResume(Micros position)
{
    switch (resume_.onPosition(position, deps_.clock->now())) {
    case ResumeGuard::Action::none: break;
    case ResumeGuard::Action::seek: seekToResumeTarget(); break;
    case ResumeGuard::Action::clear: cancelResumeGuard(); break;
    }
}

// Duration and position events both lead here, and prepareSeek decides whether a seek is due. The
// target is copied into the coroutine, so a later change of the guard does not affect a seek under
// way.
void PlayerController::seekToResumeTarget()
{
    if (isClosed() || !resume_.prepareSeek(state().duration, deps_.clock->now())) return;
    auto seek = [](std::shared_ptr<MediaEngine> engine, std::shared_ptr<AppLogger> logger, Micros target) -> QCoro::Task<> {
        try {
            co_await engine->seek(target);
        } catch (const EngineError& error) {
            // The next duration or position event asks again.
            logger->logIf(QStringLiteral("Resume seek refused: ") + scrubErrorText(error.text()), kLogTag, !engine->isDisposed());
        }
    };
    startDetached(seek(engine_, deps_.logger, resume_.target()));
}

// Also called by the user's own seeks; otherwise the guard would pull playback back to the old
// resume point. Saving is allowed from the current position on, which a pending resume had held
// back.
void PlayerController::cancelResumeGuard()
{
    resume_.clear();
    progress_.enableFrom(state().position);
}

void PlayerController::selectQuietly(TrackKind kind, const MediaTrack& track)
{
    // Noted before the engine is asked, because onTracks chooses the subtitles right after the
    // audio and needs to know which audio is coming.
    if (kind == TrackKind::audio) pendingAudio_ = track;
    auto select = [](QPointer<PlayerController> self, std::shared_ptr<MediaEngine> engine, std::shared_ptr<AppLogger> logger, TrackKind kind,
                      QString id) -> QCoro::Task<> {
        try {
            co_await engine->selectTrack(kind, std::move(id));
        } catch (const EngineError& error) {
            logger->logIf(QStringLiteral("Automatic track choice refused: ") + scrubErrorText(error.text()), kLogTag, !engine->isDisposed());
            // The controller may be gone after the wait, hence the QPointer. A refused track will
            // not play, so the subtitle choice must no longer count on it.
            if (self && kind == TrackKind::audio) self->pendingAudio_.reset();
        }
    };
    startDetached(select(QPointer<PlayerController>(this), engine_, deps_.logger, kind, track.id));
}

void PlayerController::chooseVideoTrack()
{
    if (const std::optional<MediaTrack> track = autoVideoTrack(state().tracks, state().selectedTracks)) selectQuietly(TrackKind::video, *track);
}

void PlayerController::chooseAudioTrack()
{
    // Track lists can arrive several times for one medium. Once the chooser says it is done, later
    // lists no longer change the audio.
    if (audioChoiceDone_) return;
    const AutoTrackChoice choice = autoAudioTrack(state().tracks, state().selectedTracks, trackChoice_, preferredLanguage_);
    audioChoiceDone_ = choice.done;
    if (choice.select) selectQuietly(TrackKind::audio, *choice.select);
}

void PlayerController::chooseSubtitleTrack()
{
    // A choice the user made by hand ends the automatic one until the next open, even across
    // restarts of the same item.
    if (subtitleChoiceDone_ || subtitleChosenByUser_) return;
    // Whether subtitles are needed depends on the audio that is about to
    // play, not on the one the engine picked before our choice reached it.
    TrackSelection selected = state().selectedTracks;
    if (pendingAudio_) selected.audio = *pendingAudio_;
    const AutoTrackChoice choice = autoSubtitleTrack(state().tracks, selected, trackChoice_, preferredLanguage_);
    subtitleChoiceDone_ = choice.done;
    if (choice.select) selectQuietly(TrackKind::subtitle, *choice.select);
}

// Applies the change to the choice in memory, then stores the result twice: under the item's own
// key, if it has one, and under the shared key that open falls back to. For a live channel only
// the shared one is written.
void PlayerController::rememberTrackChoice(const std::function<TrackChoice(TrackChoice)>& change)
{
    const TrackChoice next = change(trackChoice_.value_or(TrackChoice()));
    trackChoice_ = next;
    if (!deps_.saveTrackChoice) return;
    auto save = [](std::shared_ptr<SaveTrackChoice> useCase, QString key, TrackChoice choice) -> QCoro::Task<> {
        // A failed save is logged by the store; the choice in memory holds.
        std::optional<SaveTrackChoiceRequest> request = SaveTrackChoiceRequest{std::move(key), std::move(choice)};
        co_await useCase->call(std::move(request));
    };
    if (trackChoiceKey_) startDetached(save(deps_.saveTrackChoice, *trackChoiceKey_, next));
    startDetached(save(deps_.saveTrackChoice, lastTrackChoiceKey, next));
}

// The choice is remembered before the engine is asked, so it holds even if the engine refuses.
// Unlike selectQuietly, nothing is caught here, and a refusal reaches the caller.
QCoro::Task<> PlayerController::selectAudioTrack(MediaTrack track)
{
    rememberTrackChoice([&](TrackChoice current) { return withAudioTrack(std::move(current), track); });
    logEvent(QStringLiteral("player_track_change"),
        {{QStringLiteral("kind"), QStringLiteral("audio")}, {QStringLiteral("language"), track.language ? QVariant(*track.language) : QVariant()}});
    auto engine = engine_;
    co_await engine->selectTrack(TrackKind::audio, track.id);
}

QCoro::Task<> PlayerController::selectSubtitleTrack(MediaTrack track)
{
    // Set before anything waits, so a track report that comes in meanwhile cannot put the
    // automatic choice in place of this one.
    subtitleChosenByUser_ = true;
    const bool off = track.id == MediaTrack::kNoId;
    logEvent(QStringLiteral("player_track_change"),
        {{QStringLiteral("kind"), QStringLiteral("subtitle")},
            {QStringLiteral("language"), off ? QVariant(QStringLiteral("off")) : track.language ? QVariant(*track.language) : QVariant()}});
    rememberTrackChoice([&](TrackChoice current) { return withSubtitleTrack(std::move(current), track); });
    auto engine = engine_;
    co_await engine->selectTrack(TrackKind::subtitle, track.id);
}

// Turns the medium's own subtitle track off and keeps the automatic choice from turning one on
// again. Nothing is remembered, so the stored choice for later items stays as it was.
QCoro::Task<> PlayerController::onOnlineSubtitleLoaded()
{
    subtitleChosenByUser_ = true;
    logEvent(QStringLiteral("player_track_change"), {{QStringLiteral("kind"), QStringLiteral("subtitle")}, {QStringLiteral("language"), QStringLiteral("online")}});
    auto engine = engine_;
    co_await engine->selectTrack(TrackKind::subtitle, MediaTrack::kNoId);
}

void PlayerController::onPosition(Micros position)
{
    update([&](PlaybackState& s) { s.position = position; });
    if (awaitingStart_ && attemptOnEngine_) {
        // Counts the first report and each one beyond the report before it: positions of 5 s, 0 s
        // and 0.04 s make two advances, the first and the last.
        if (!lastStartPosition_ || position > *lastStartPosition_) ++startAdvances_;
        lastStartPosition_ = position;
    }
    // Comes after the state update, because ending the guard enables saving from state().position.
    guardResume(position);
}

void PlayerController::onDuration(Micros duration)
{
    // The state has to hold the new duration first, since seekToResumeTarget reads it from there.
    update([&](PlaybackState& s) { s.duration = duration; });
    seekToResumeTarget();
}

void PlayerController::onPlaying(bool playing)
{
    update([&](PlaybackState& s) { s.playing = playing; });
    if (playing) {
        scheduleControlsHide();
        return;
    }
    // While paused the controls stay as they are; a timer left running would hide them.
    controlsHideTimer_.reset();
    saveProgressIfMoved();
}

void PlayerController::onCompleted(bool completed)
{
    update([&](PlaybackState& s) { s.completed = completed; });
    if (!completed) return;
    finishWatch();
    // A live stream has no end of its own, so its completion is treated as a dropped connection.
    if (isLive()) reconnectLive();
}

void PlayerController::onBuffering(bool buffering)
{
    update([&](PlaybackState& s) { s.buffering = buffering; });
    // Filling the buffer is part of a start, which has its own check; it must neither trigger a
    // reconnect nor count as a stall in the analytics.
    if (awaitingStart_) return;
    watchBuffering(buffering);
    watch_.onBuffering(buffering, deps_.clock->now());
}

void PlayerController::onTracks(const TrackLists& tracks)
{
    update([&](PlaybackState& s) { s.tracks = tracks; });
    // Audio goes before subtitles, because whether subtitles are needed depends on the audio just
    // chosen.
    chooseVideoTrack();
    chooseAudioTrack();
    chooseSubtitleTrack();
}

void PlayerController::onSelectedTracks(const TrackSelection& selection)
{
    update([&](PlaybackState& s) { s.selectedTracks = selection; });
    // The engine now reports the audio that was asked for, so the selection in the state can speak
    // for itself again.
    if (pendingAudio_ && selection.audio.id == pendingAudio_->id) pendingAudio_.reset();
    chooseSubtitleTrack();
}

// A width above 0 proves a picture, so the start is confirmed without waiting for the check. It
// also takes back an audio-only verdict when the picture comes late.
void PlayerController::onVideoWidth(std::optional<int> width)
{
    if (isClosed() || !width || *width <= 0) return;
    if (state().audioOnly) update([](PlaybackState& s) { s.audioOnly = false; });
    if (awaitingStart_ && attemptOnEngine_) confirmStart();
}

// Rounded and kept within 0 to 100: 54.6 becomes 55 and 130 becomes 100. The engine's echo of a
// volume that setVolume already put into the state ends at the comparison.
void PlayerController::onVolume(double volume)
{
    const int rounded = std::clamp(static_cast<int>(std::lround(volume)), 0, 100);
    if (rounded == state().volume) return;
    update([&](PlaybackState& s) { s.volume = rounded; });
}

QCoro::Task<> PlayerController::setPlaybackSpeed(double rate)
{
    if (!canChangeSpeed()) co_return;
    // The rate is held between 0.5 and 2.0, so a request for 3.0 plays and shows as 2.0.
    const double clamped = std::clamp(rate, 0.5, 2.0);
    update([clamped](PlaybackState& s) { s.speed = clamped; });
    auto engine = engine_;
    co_await engine->setRate(clamped);
}

void PlayerController::setSleepTimerMinutes(int minutes)
{
    update([minutes](PlaybackState& s) { s.sleepTimerMinutes = std::max(0, minutes); });
}

void PlayerController::pinControls()
{
    controlsPinned_ = true;
    controlsHideTimer_.reset();
    update([](PlaybackState& s) { s.controlsVisible = true; });
}

// Starts a full delay anew, so the controls do not vanish the moment they are released.
void PlayerController::unpinControls()
{
    controlsPinned_ = false;
    scheduleControlsHide();
}

// Starts the delay over, so repeated user actions keep the controls up. Pinned or hidden controls
// and a player that is not playing get no timer, but the old one is dropped in any case.
void PlayerController::scheduleControlsHide()
{
    controlsHideTimer_.reset();
    if (isClosed() || controlsPinned_ || !state().controlsVisible || !state().playing) return;
    controlsHideTimer_ = deps_.scheduler->singleShot(std::chrono::duration_cast<Milliseconds>(kControlsHideDelay),
        [this] { update([](PlaybackState& s) { s.controlsVisible = false; }); });
}

// For calls that nobody waits for. An exception inside a task surfaces where the task is awaited,
// so the try stands around the await here and not around the call that made the task.
void PlayerController::engineCall(QCoro::Task<> call, const QString& what)
{
    auto guarded = [](QCoro::Task<> pending, std::shared_ptr<MediaEngine> engine, std::shared_ptr<AppLogger> logger, QString label) -> QCoro::Task<> {
        try {
            co_await std::move(pending);
        } catch (const EngineError& error) {
            logger->logIf(label + QStringLiteral(": ") + scrubErrorText(error.text()), kLogTag, !engine->isDisposed());
        }
    };
    startDetached(guarded(std::move(call), engine_, deps_.logger, what));
}

// Catches a refusal, so callers can await it without a handler of their own. It works on local
// copies after the wait and does not need the controller then.
QCoro::Task<> PlayerController::seekEngine(Micros target)
{
    auto engine = engine_;
    auto logger = deps_.logger;
    try {
        co_await engine->seek(target);
    } catch (const EngineError& error) {
        logger->logIf(QStringLiteral("Seek refused: ") + scrubErrorText(error.text()), kLogTag, !engine->isDisposed());
    }
}

void PlayerController::togglePlayPause()
{
    if (isClosed()) return;
    scheduleControlsHide();
    if (state().playing) {
        pause();
    } else {
        resume();
    }
}

// The playing flag is left alone; it changes when the engine reports the pause, and onPlaying then
// saves the progress.
void PlayerController::pause()
{
    if (isClosed()) return;
    pausedByUser_ = true;
    liveResumeCheck_.reset();
    engineCall(engine_->setPaused(true), QStringLiteral("Pause refused"));
}

void PlayerController::resume()
{
    if (isClosed()) return;
    pausedByUser_ = false;
    liveResumeCheck_.reset();
    if (isLive()) {
        // A channel whose buffer went stale while paused plays on from a
        // position the server no longer moves; that shows as no progress.
        const Micros remembered = state().position;
        liveResumeCheck_ = deps_.scheduler->singleShot(std::chrono::duration_cast<Milliseconds>(kLiveResumeCheckDelay),
            [this, remembered] { onLiveResumeCheck(remembered); });
    }
    engineCall(engine_->setPaused(false), QStringLiteral("Play refused"));
}

// With 30 s remembered, a position still at 30 s or behind it restarts the stream at the live
// edge, while 31 s shows that it moves. If playback is paused again by then, nothing happens.
void PlayerController::onLiveResumeCheck(Micros remembered)
{
    liveResumeCheck_.reset();
    if (isClosed() || !state().playing || remembered < state().position) return;
    startDetached(goLive());
}

QCoro::Task<> PlayerController::seekRelative(Micros offset)
{
    if (isClosed() || isLive() || !streamId_) co_return;
    cancelResumeGuard();
    const Instant now = deps_.clock->now();
    // The engine reports a new position only some time after a seek. Three presses of +10 s at 100
    // s, each within the window of the one before, therefore go to 110, 120 and 130 s and not to
    // 110 s three times.
    const bool chained = lastSeekTarget_ && lastSeekAt_
        && now.microsecondsSince(*lastSeekAt_) < std::chrono::duration_cast<Micros>(kSeekChainWindow).count();
    const Micros base = chained ? *lastSeekTarget_ : state().position;
    Micros target = std::max(Micros(0), base + offset);
    // The upper bound applies only when the duration is known; against a duration of 0 each seek
    // would end at the start.
    if (state().duration > Micros(0) && target > state().duration) target = state().duration;
    lastSeekTarget_ = target;
    lastSeekAt_ = now;
    AnalyticsParams parameters;
    parameters.insert(QStringLiteral("content_type"), streamType_ ? QVariant(wireText(*streamType_)) : QVariant());
    parameters.insert(QStringLiteral("offset_sec"), static_cast<qint64>(std::chrono::duration_cast<std::chrono::seconds>(offset).count()));
    logEvent(QStringLiteral("player_seek"), parameters);
    scheduleControlsHide();
    update([&](PlaybackState& s) {
        // The count makes two equal seeks in a row differ as states, so a view can show its
        // feedback for the second one too.
        ++s.seekFeedbackCount;
        s.lastSeekOffset = offset;
    });
    co_await seekEngine(target);
}

void PlayerController::previewSeek(double seconds)
{
    if (isClosed()) return;
    scheduleControlsHide();
    // Rounded to whole seconds: 12.5 becomes 13,000,000 microseconds. The engine is not asked
    // until commitSeekDrag.
    const Micros preview(static_cast<std::int64_t>(std::llround(seconds)) * 1'000'000);
    update([&](PlaybackState& s) { s.seekPreview = preview; });
}

QCoro::Task<> PlayerController::commitSeekDrag()
{
    if (isClosed()) co_return;
    cancelResumeGuard();
    // Read before the preview is cleared below. Without a preview the target is the current
    // position.
    const Micros target = state().seekPreview.value_or(state().position);
    scheduleControlsHide();
    update([](PlaybackState& s) { s.seekPreview.reset(); });
    co_await seekEngine(target);
}

QCoro::Task<> PlayerController::startOver()
{
    if (isClosed() || isLive() || !streamId_) co_return;
    cancelResumeGuard();
    // openStream reads this again on each retry, so an old resume point would undo the start from
    // the beginning.
    requestedResume_ = Micros(0);
    scheduleControlsHide();
    co_await seekEngine(Micros(0));
}

QCoro::Task<> PlayerController::goLive()
{
    if (!hasOpenItem() || !isLive()) co_return;
    cancelReconnectTimers();
    reconnect_.resetAttempts();
    co_await restartCurrent(std::nullopt);
}

// Reads the position before restarting, because startOpen sets it to 0. From 10 s on playback goes
// on where it was; 9.9 s starts at 0, passed explicitly so that an earlier resume point does not
// apply.
QCoro::Task<> PlayerController::restartAtPosition()
{
    if (!hasOpenItem()) co_return;
    cancelReconnectTimers();
    reconnect_.resetAttempts();
    const Micros position = state().position;
    co_await restartCurrent(position >= std::chrono::seconds(10) ? std::optional<Micros>(position) : std::optional<Micros>(Micros(0)));
}

void PlayerController::toggleControls()
{
    if (isClosed()) return;
    update([](PlaybackState& s) { s.controlsVisible = !s.controlsVisible; });
    // Controls just shown get their delay; for controls just hidden this merely drops the timer.
    scheduleControlsHide();
}

void PlayerController::setVideoFit(VideoFit fit)
{
    update([&](PlaybackState& s) { s.videoFit = fit; });
}

// Shared by entering full screen and by showPointer, which puts a new timer in place of the old
// one so that the delay counts from the last call.
void PlayerController::armPointerTimer()
{
    pointerTimer_ = deps_.scheduler->singleShot(std::chrono::duration_cast<Milliseconds>(kPointerHideDelay), [this] {
        if (isClosed()) return;
        update([](PlaybackState& s) { s.pointerVisible = false; });
    });
}

void PlayerController::showPointer()
{
    if (isClosed() || !state().fullscreen) return;
    if (!state().pointerVisible) update([](PlaybackState& s) { s.pointerVisible = true; });
    armPointerTimer();
}

void PlayerController::onEnterFullscreen()
{
    if (isClosed()) return;
    update([](PlaybackState& s) { s.fullscreen = true; });
    armPointerTimer();
}

// The pointer is hidden only in full screen, so its timer is dropped and the pointer shown again
// on the way out.
void PlayerController::onLeaveFullscreen()
{
    if (isClosed()) return;
    pointerTimer_.reset();
    update([](PlaybackState& s) {
        s.fullscreen = false;
        s.pointerVisible = true;
    });
}

// Only asks the window. The state follows from the window's own signals, so it stays right when
// full screen is left in another way.
void PlayerController::toggleFullscreen()
{
    if (isClosed() || !deps_.windowService) return;
    deps_.windowService->setFullScreen(!state().fullscreen);
}

// The state changes at once and does not wait for the engine's report. The engine is told even
// when the number is the same, since the rounded value in the state may differ slightly from the
// engine's own.
void PlayerController::setVolume(int level)
{
    if (isClosed()) return;
    const int clamped = std::clamp(level, 0, 100);
    if (clamped != state().volume) update([&](PlaybackState& s) { s.volume = clamped; });
    engineCall(engine_->setVolume(static_cast<double>(clamped)), QStringLiteral("Volume refused"));
}

void PlayerController::toggleMute()
{
    if (isClosed()) return;
    if (state().volume <= 0) {
        // Muting at 40 and toggling again brings back 40; a player at 0 with no remembered volume
        // goes to 100.
        setVolume(rememberedVolume_ > 0 ? rememberedVolume_ : 100);
        return;
    }
    rememberedVolume_ = state().volume;
    setVolume(0);
}

// Missing values go in as null, so content_type and stream_id are present in each event built on
// this, while series_id is left out when there is none.
AnalyticsParams PlayerController::analyticsBase() const
{
    AnalyticsParams parameters;
    parameters.insert(QStringLiteral("content_type"), streamType_ ? QVariant(wireText(*streamType_)) : QVariant());
    parameters.insert(QStringLiteral("stream_id"), streamId_ ? QVariant(*streamId_) : QVariant());
    if (seriesId_ && !seriesId_->isEmpty()) parameters.insert(QStringLiteral("series_id"), *seriesId_);
    return parameters;
}

void PlayerController::logEvent(const QString& name, AnalyticsParams parameters)
{
    if (deps_.analytics) startDetached(deps_.analytics->logEvent(name, std::move(parameters)));
}

void PlayerController::reportStartLatency(bool success)
{
    watch_.reportStartLatency(success, deps_.clock->now(), streamType_ ? QVariant(wireText(*streamType_)) : QVariant());
}

// Does its work once; later calls, such as the destructor's after an explicit close, return at
// once. The order matters: reports that need the item go out first, then waiting work is made
// stale and released, then the engine is cut off and disposed of.
void PlayerController::close()
{
    if (isClosed()) return;
    watchTick_.reset();
    cancelReconnectTimers();
    finishWatch();
    // Both generations move on before cancelRetryWait releases the loop, which then ends instead
    // of opening the next rung.
    ++attemptGeneration_;
    ++openGeneration_;
    awaitingStart_ = false;
    cancelRetryWait();
    progress_.stopTimer();
    controlsHideTimer_.reset();
    liveResumeCheck_.reset();
    pointerTimer_.reset();
    liveMonitorTimer_.reset();
    startCheckTimer_.reset();
    // Cut before the engine is disposed of, so that its last reports no longer change the state
    // from which the final position is read.
    for (const auto& connection : engineConnections_) disconnect(connection);
    engineConnections_.clear();
    // The engine lets its core go on a thread of its own; nothing to wait for.
    engine_->dispose();
    // The last position goes out on its own; a save that fails or takes
    // longer than the bound is let go.
    const Micros position = state().position;
    // Less than a second is not worth a row, and while a resume is still pending saving is off, so
    // the stored point is not overwritten by a position near the start.
    if (savesProgress() && progress_.isEnabled() && position >= std::chrono::seconds(1)) {
        auto bounded = [](QCoro::Task<bool> save) -> QCoro::Task<> { co_await std::move(save); };
        startDetached(bounded(progress_.writeWithin(progressSaveAt(position), std::chrono::duration_cast<Milliseconds>(ProgressSaver::kCloseBound))));
    }
    // Comes last, because the steps above still work with the state of an open holder.
    StateHolder<PlaybackState>::close();
}

} // namespace tavelin
