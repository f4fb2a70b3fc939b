#include "app/player/engine/player_controller.h"

#include "app/core/app_logger.h"
#include "app/core/detached_task.h"
#include "app/player/engine/engine_options.h"
#include "app/player/settings/player_settings_use_cases.h"
#include "app/shell/localization/translator.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tavelin {
namespace {

const QString kOpenFailed = QStringLiteral("open failed");

// Marks the retry loop of a generation as running for as long as it lives.
class RetryLoopMark {
public:
    RetryLoopMark(std::shared_ptr<bool> alive, std::optional<int>* mark, int generation)
        : alive_(std::move(alive)), mark_(mark), generation_(generation)
    {
        *mark_ = generation;
    }
    ~RetryLoopMark()
    {
        // The mark lives in the controller, which may be gone by now.
        if (!*alive_) return;
        if (*mark_ == generation_) mark_->reset();
    }

private:
    std::shared_ptr<bool> alive_;
    std::optional<int>* mark_;
    int generation_;
};

} // namespace

QStringList candidateUrlsFor(const QString& primaryUrl, const QStringList& fallbackUrls)
{
    QStringList candidates{primaryUrl};
    for (const QString& url : fallbackUrls) {
        if (!url.isEmpty() && url != primaryUrl) candidates.append(url);
    }
    return candidates;
}

std::optional<QString> trackChoiceKeyFor(std::optional<StreamType> type, const std::optional<QString>& streamId,
    const std::optional<QString>& seriesId)
{
    if (!type || *type == StreamType::live) return std::nullopt;
    if (*type == StreamType::series && seriesId && !seriesId->isEmpty()) return QStringLiteral("series:") + *seriesId;
    if (!streamId) return std::nullopt;
    return QStringLiteral("movie:") + *streamId;
}

bool isEmptyTrackChoice(const TrackChoice& choice)
{
    return !choice.audioLanguage && !choice.subtitleLanguage && !choice.subtitlesOff;
}

QString deviceLanguage()
{
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) return QStringLiteral("en");
    const QString code = locale.name().section(u'_', 0, 0).toLower();
    return code.isEmpty() ? QStringLiteral("en") : code;
}

PlayerController::PlayerController(PlayerControllerDependencies dependencies, QObject* parent)
    : StateHolder<PlaybackState>(PlaybackState(), parent), deps_(std::move(dependencies)), engine_(deps_.engine)
{
    MediaEngine* engine = engine_.get();
    engineConnections_ = {
        connect(engine, &MediaEngine::positionChanged, this,
            [this](Micros position) {
                update([&](PlaybackState& s) { s.position = position; });
                if (awaitingStart_) {
                    if (!lastStartPosition_ || position > *lastStartPosition_) ++startAdvances_;
                    lastStartPosition_ = position;
                }
            }),
        connect(engine, &MediaEngine::durationChanged, this,
            [this](Micros duration) { update([&](PlaybackState& s) { s.duration = duration; }); }),
        connect(engine, &MediaEngine::playingChanged, this,
            [this](bool playing) {
                update([&](PlaybackState& s) { s.playing = playing; });
                if (playing) {
                    scheduleControlsHide();
                } else {
                    controlsHideTimer_.reset();
                }
            }),
        connect(engine, &MediaEngine::completedChanged, this,
            [this](bool completed) { update([&](PlaybackState& s) { s.completed = completed; }); }),
        connect(engine, &MediaEngine::bufferingChanged, this,
            [this](bool buffering) { update([&](PlaybackState& s) { s.buffering = buffering; }); }),
        connect(engine, &MediaEngine::tracksChanged, this,
            [this](const TrackLists& tracks) { update([&](PlaybackState& s) { s.tracks = tracks; }); }),
        connect(engine, &MediaEngine::selectedTracksChanged, this,
            [this](const TrackSelection& selection) { update([&](PlaybackState& s) { s.selectedTracks = selection; }); }),
        connect(engine, &MediaEngine::videoWidthChanged, this, &PlayerController::onVideoWidth),
        connect(engine, &MediaEngine::errorOccurred, this, &PlayerController::onEngineError),
        connect(engine, &MediaEngine::volumeChanged, this, &PlayerController::onVolume),
    };
}

PlayerController::~PlayerController()
{
    close();
    *alive_ = false;
}

void PlayerController::update(const std::function<void(PlaybackState&)>& change)
{
    PlaybackState next = state();
    change(next);
    emitIfOpen(*this, std::move(next));
}

bool PlayerController::attemptIsStale(int attemptGeneration) const { return isClosed() || attemptGeneration != attemptGeneration_; }

bool PlayerController::openIsSuperseded(int openGeneration) const { return isClosed() || openGeneration != openGeneration_; }

QString PlayerController::translate(const QString& key) const { return deps_.translator ? deps_.translator->t(key) : key; }

QCoro::Task<TrackChoice> PlayerController::loadChoice(QString key)
{
    std::optional<QString> parameter = std::move(key);
    const Result<TrackChoice> result = co_await deps_.loadTrackChoice->call(std::move(parameter));
    co_return result.isSuccess() ? *result.value() : TrackChoice();
}

QCoro::Task<> PlayerController::open(PlayerOpenRequest request)
{
    Alive alive = alive_;
    if (isClosed()) co_return;
    const int openGeneration = ++openGeneration_;
    preferredLanguage_ = request.preferredLanguage.isEmpty() ? deviceLanguage() : request.preferredLanguage;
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
        if (isEmptyTrackChoice(choice)) {
            QString sharedKey = lastTrackChoiceKey;
            choice = co_await loadChoice(std::move(sharedKey));
            if (!*alive || openIsSuperseded(openGeneration)) co_return;
        }
    }
    trackChoiceKey_ = key;
    trackChoice_ = isEmptyTrackChoice(choice) ? std::nullopt : std::optional<TrackChoice>(choice);

    headers_ = request.headers;
    streamId_ = request.streamId;
    streamType_ = request.streamType;
    seriesId_ = request.seriesId;
    requestedResume_ = request.resumePosition;

    AnalyticsParams start = analyticsBase();
    start.insert(QStringLiteral("resume"), request.resumePosition > Micros(0));
    logEvent(QStringLiteral("watch_start"), start);

    progressSavingEnabled_ = false;
    lastSavedPosition_ = request.resumePosition;
    pendingResumeTarget_ = Micros(0);
    resumeDeadline_.reset();
    lastResumeSeek_.reset();

    candidates_ = candidateUrlsFor(request.primaryUrl, request.fallbackUrls);
    openStartedAt_ = deps_.clock->now();
    co_await startOpen(false);
}

QCoro::Task<> PlayerController::restartCurrent(std::optional<Micros> resumePosition, bool reconnecting)
{
    if (isClosed() || !streamId_ || candidates_.isEmpty()) co_return;
    ++openGeneration_;
    // A restart is not a new start of watching: no latency is reported for it.
    openStartedAt_.reset();
    if (resumePosition && !isLive()) {
        requestedResume_ = *resumePosition;
        lastSavedPosition_ = *resumePosition;
        progressSavingEnabled_ = false;
    }
    co_await startOpen(reconnecting);
}

QCoro::Task<> PlayerController::startOpen(bool reconnecting)
{
    Alive alive = alive_;
    if (!reconnecting) ladder_ = OpenCandidate{};
    awaitingStart_ = true;
    retryLoopGeneration_.reset();
    attempts_ = 0;
    rateLimitRetries_ = 0;
    attemptBudget_ = static_cast<int>(candidates_.size()) * 4 + 3;
    // The generation moves on before the wait of an older loop is released,
    // so that loop finds itself stale and ends.
    const int generation = ++attemptGeneration_;
    cancelRetryWait();
    startCheckExtended_ = false;
    const bool live = isLive();
    update([&](PlaybackState& s) {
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
        s.tracks = TrackLists::initial();
        s.selectedTracks = TrackSelection();
    });
    const bool finished = co_await openStream(generation);
    if (!*alive || finished) co_return;
    startDetached(retryOpen(generation, kOpenFailed));
}

QCoro::Task<bool> PlayerController::openStream(int generation)
{
    Alive alive = alive_;
    lastStartPosition_.reset();
    startAdvances_ = 0;
    if (!*alive || attemptIsStale(generation)) co_return true;
    if (ladder_.urlIndex >= candidates_.size()) {
        awaitingStart_ = false;
        setError(translate(QStringLiteral("player_error_playback_failed")), PlayerFailureCode::playbackFailed);
        co_return true;
    }
    const QString url = candidates_.at(ladder_.urlIndex);
    QString userAgent;
    if (const QString* given = headers_.find(QStringLiteral("User-Agent"))) {
        userAgent = *given;
    } else if (const QString* lower = headers_.find(QStringLiteral("user-agent"))) {
        userAgent = *lower;
    } else {
        userAgent = userAgentForIndex(ladder_.userAgentIndex);
    }
    try {
        EngineAttempt attempt{headers_, ladder_.hardwareDecoding, isLive(), preferredLanguage_, userAgent, url};
        co_await applyEngineOptions(*engine_, std::move(attempt));
        if (!*alive || attemptIsStale(generation)) co_return true;
        co_await engine_->stop();
        if (!*alive || attemptIsStale(generation)) co_return true;
        QString openUrl = url;
        OrderedTextMap requestHeaders = mediaRequestHeaders(userAgent, headers_);
        co_await engine_->open(std::move(openUrl), std::move(requestHeaders));
        if (!*alive || attemptIsStale(generation)) co_return true;

        if (!isLive() && requestedResume_ > Micros(0)) {
            const Instant now = deps_.clock->now();
            pendingResumeTarget_ = requestedResume_;
            resumeDeadline_ = now.addSeconds(30);
            lastResumeSeek_ = now;
            try {
                co_await engine_->seek(requestedResume_);
            } catch (const EngineError&) {
                // Before the media is loaded mpv may refuse to seek; the
                // seek is made again once the duration is known.
            }
            if (!*alive || attemptIsStale(generation)) co_return true;
        } else {
            pendingResumeTarget_ = Micros(0);
        }
        progressSavingEnabled_ = pendingResumeTarget_ == Micros(0);
        scheduleControlsHide();
        co_return true;
    } catch (const std::exception& error) {
        // A refusal of an attempt that a newer one or close replaced says nothing.
        if (!*alive || attemptIsStale(generation)) co_return true;
        deps_.logger->logError(QStringLiteral("Failed to open stream: ") + scrubErrorText(describeException(error)), kLogTag);
        co_return false;
    }
}

void PlayerController::onEngineError(const QString& text)
{
    if (isClosed() || text.isEmpty()) return;
    const QString scrubbed = scrubErrorText(text);
    if (isBenignEngineMessage(scrubbed)) return;
    deps_.logger->logError(QStringLiteral("Player error: ") + scrubbed, kLogTag);
    // Once playback has begun errors are only logged; a live stream that
    // stalls is caught by its own watch.
    if (!awaitingStart_) return;
    // A bad address moves the ladder to the next address rather than trying
    // the same one again without hardware decoding.
    if (!isTooManyRequests(scrubbed) && (isSourceFailure(scrubbed) || !isDecoderFailure(scrubbed))) {
        ladder_.hardwareDecoding = false;
    }
    startDetached(retryOpen(attemptGeneration_, text));
}

QCoro::Task<> PlayerController::retryOpen(int generation, QString text)
{
    Alive alive = alive_;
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
        const bool sameCandidate = isTooManyRequests(scrubErrorText(current)) && rateLimitRetries_ < 3;
        co_await waitBeforeRetry(retryDelay(current, sameCandidate ? rateLimitRetries_ + 1 : 0));
        if (!*alive || attemptIsStale(generation)) co_return;
        if (sameCandidate) {
            ++rateLimitRetries_;
        } else {
            rateLimitRetries_ = 0;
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
        const int attempt = std::min(attempts_, total);
        update([&](PlaybackState& s) {
            s.buffering = true;
            s.errorMessage.clear();
            s.retryAttempt = attempt;
            s.retryTotal = total;
        });
        const bool finished = co_await openStream(generation);
        if (!*alive || finished) co_return;
        current = kOpenFailed;
    }
}

QCoro::Task<> PlayerController::waitBeforeRetry(std::chrono::milliseconds delay)
{
    cancelRetryWait();
    auto waiter = std::make_shared<Completion>();
    retryWaiter_ = waiter;
    retryTimer_ = deps_.scheduler->singleShot(delay, [waiter] { waiter->complete(); });
    auto awaiter = Completion::waitFor(waiter);
    co_await awaiter;
}

void PlayerController::cancelRetryWait()
{
    retryTimer_.reset();
    // Every caller has moved the generations on first, so the released loop
    // ends at its next check.
    if (auto waiter = std::exchange(retryWaiter_, nullptr)) waiter->complete();
}

void PlayerController::failClassified(const QString& text)
{
    const PlaybackFailureClass failureClass = classifyError(scrubErrorText(text));
    setError(translate(messageKey(failureClass)), failureCode(failureClass));
}

void PlayerController::setError(const QString& message, PlayerFailureCode code)
{
    if (isClosed()) return;
    if (streamId_) {
        AnalyticsParams parameters = analyticsBase();
        parameters.insert(QStringLiteral("reason"), wireText(code));
        logEvent(QStringLiteral("watch_error"), parameters);
    }
    reportStartLatency(false);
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

void PlayerController::confirmStart()
{
    awaitingStart_ = false;
    reportStartLatency(true);
    if (state().retryAttempt != 0 || state().reconnecting) {
        update([](PlaybackState& s) {
            s.reconnecting = false;
            s.retryAttempt = 0;
            s.retryTotal = 0;
        });
    }
}

void PlayerController::onVideoWidth(std::optional<int> width)
{
    if (isClosed() || !width || *width <= 0) return;
    if (state().audioOnly) update([](PlaybackState& s) { s.audioOnly = false; });
    if (awaitingStart_) confirmStart();
}

void PlayerController::onVolume(double volume)
{
    const int rounded = std::clamp(static_cast<int>(std::lround(volume)), 0, 100);
    if (rounded == state().volume) return;
    update([&](PlaybackState& s) { s.volume = rounded; });
}

void PlayerController::pinControls()
{
    controlsPinned_ = true;
    controlsHideTimer_.reset();
    update([](PlaybackState& s) { s.controlsVisible = true; });
}

void PlayerController::unpinControls()
{
    controlsPinned_ = false;
    scheduleControlsHide();
}

void PlayerController::scheduleControlsHide()
{
    controlsHideTimer_.reset();
    if (isClosed() || controlsPinned_ || !state().controlsVisible || !state().playing) return;
    controlsHideTimer_ = deps_.scheduler->singleShot(std::chrono::duration_cast<Milliseconds>(kControlsHideDelay),
        [this] { update([](PlaybackState& s) { s.controlsVisible = false; }); });
}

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
    if (!openStartedAt_) return;
    const std::int64_t micros = deps_.clock->now().microsecondsSince(*openStartedAt_);
    openStartedAt_.reset();
    AnalyticsParams parameters;
    parameters.insert(QStringLiteral("content_type"), streamType_ ? QVariant(wireText(*streamType_)) : QVariant());
    parameters.insert(QStringLiteral("latency_ms"), QVariant::fromValue<qint64>(micros / 1000));
    parameters.insert(QStringLiteral("success"), success);
    logEvent(QStringLiteral("playback_start_latency"), parameters);
}

void PlayerController::close()
{
    if (isClosed()) return;
    ++attemptGeneration_;
    ++openGeneration_;
    awaitingStart_ = false;
    cancelRetryWait();
    controlsHideTimer_.reset();
    for (const auto& connection : engineConnections_) disconnect(connection);
    engineConnections_.clear();
    // The engine lets its core go on a thread of its own; nothing to wait for.
    engine_->dispose();
    StateHolder<PlaybackState>::close();
}

} // namespace tavelin
