/*
 * Keeps a list of playback targets current and takes one send at a time through its phases. Three
 * triggers refresh the list: start(), a repeating timer and new online events. A send moves from
 * sending to waiting, where awaitStart() races a timer against the command's status feed, and ends
 * as started, failed or idle. Coroutines can outlive the controller, so they hold a weak reference
 * to alive_ and test it after waiting, before they touch members. close() drops the timers and
 * feeds and releases a waiting send.
 */
#include "app/player/remote/remote_play_controller.h"

#include "app/core/completion.h"
#include "app/core/detached_task.h"
#include "app/kit/telemetry/analytics_service.h"

namespace tavelin {

// A failed phase always yields a key, even if its failure kind is none, which gets the generic
// one.
std::optional<QString> remotePlayMessage(const RemotePlayState& state)
{
    switch (state.phase) {
    case RemotePlayPhase::sending: return QStringLiteral("remote_play_sending");
    case RemotePlayPhase::started: return QStringLiteral("remote_play_started");
    case RemotePlayPhase::failed:
        switch (state.failure) {
        case RemotePlayFailureKind::noResponse: return QStringLiteral("remote_play_error_no_response");
        case RemotePlayFailureKind::notFound: return QStringLiteral("remote_play_error_not_found");
        case RemotePlayFailureKind::disabled: return QStringLiteral("remote_play_error_disabled");
        case RemotePlayFailureKind::rateLimited: return QStringLiteral("remote_play_error_rate");
        case RemotePlayFailureKind::noTarget: return QStringLiteral("remote_play_error_no_tv");
        case RemotePlayFailureKind::generic:
        case RemotePlayFailureKind::none: return QStringLiteral("remote_play_error_generic");
        }
        break;
    case RemotePlayPhase::idle:
    case RemotePlayPhase::waiting: break;
    }
    return std::nullopt;
}

RemotePlayFailureKind failureKindOfReason(const std::optional<QString>& reason)
{
    // An absent reason equals none of these texts and ends as generic, as does an unknown one.
    if (reason == u"not_found" || reason == u"account_not_found") return RemotePlayFailureKind::notFound;
    if (reason == u"disabled") return RemotePlayFailureKind::disabled;
    return RemotePlayFailureKind::generic;
}

RemotePlayController::RemotePlayController(Dependencies dependencies, QObject* parent)
    : StateHolder(RemotePlayState{}, parent), deps_(std::move(dependencies))
{
}

RemotePlayController::~RemotePlayController()
{
    // A wait that close() ends finds the controller gone.
    alive_.reset();
    close();
}

void RemotePlayController::start()
{
    startDetached(refreshTargets());
    // The callback captures this, so the handle is kept as a member and close() drops it.
    refreshTimer_ = deps_.scheduler->repeating(kRefreshInterval, [this] { startDetached(refreshTargets()); });
    subscribeOnlineEvents();
}

QCoro::Task<> RemotePlayController::refreshTargets()
{
    const std::weak_ptr<bool> alive = alive_;
    // Each refresh takes a new number. If refresh 4 starts while refresh 3 is still waiting, 3 no
    // longer matches the counter and its answer is dropped, whichever comes first.
    const int generation = ++refreshGeneration_;
    // A local share keeps the use case alive during the wait, even if the controller and its
    // dependencies go away.
    const std::shared_ptr<ListPlaybackTargets> listTargets = deps_.listTargets;
    auto lookup = listTargets->call(NoParams{});
    const Result<std::vector<PlaybackTarget>> listed = co_await lookup;
    // An older refresh that answers late does not replace a newer list.
    if (alive.expired() || generation != refreshGeneration_) co_return;
    // Copied after the wait, not before, so a phase that changed in the meantime is kept.
    RemotePlayState next = state();
    // A failed lookup empties the list; the earlier targets are not kept.
    next.targets = listed.isSuccess() ? *listed.value() : std::vector<PlaybackTarget>();
    emitIfOpen(*this, std::move(next));
}

void RemotePlayController::subscribeOnlineEvents()
{
    // One feed at a time: while onlineEvents_ is set, a further call does nothing.
    if (onlineEvents_ || isClosed()) return;
    resubscribeTimer_.reset();
    firstEventSeen_ = false;
    onlineEvents_ = deps_.watchOnlineEvents->call();
    onlineEvents_->listen([this](const Result<QString>& event) {
        if (!event.isSuccess()) {
            scheduleResubscribe();
            return;
        }
        // The first event after each subscription is only a baseline, as start() or the timer
        // takes care of the list. Ids arriving as 7, 7, 8 cause one refresh, at 8.
        if (firstEventSeen_ && *event.value() != lastOnlineEventId_) startDetached(refreshTargets());
        firstEventSeen_ = true;
        lastOnlineEventId_ = *event.value();
    });
}

void RemotePlayController::scheduleResubscribe()
{
    // The failed feed must go first, or the guard in subscribeOnlineEvents() would take it for a
    // live one and never subscribe again. Dropping it from inside its own callback is allowed by
    // ResultFeed.
    onlineEvents_.reset();
    if (isClosed()) return;
    resubscribeTimer_ = deps_.scheduler->singleShot(kResubscribeDelay, [this] { subscribeOnlineEvents(); });
}

QCoro::Task<> RemotePlayController::send(RemotePlayPayload payload, PlaybackTarget target)
{
    if (state().busy() || isClosed()) co_return;
    const std::weak_ptr<bool> alive = alive_;
    // Set before the first wait, so the state is already busy and a second tap is ignored.
    emitPhase(RemotePlayPhase::sending);

    const std::shared_ptr<SendRemotePlay> sendUseCase = deps_.send;
    auto sending = sendUseCase->call(RemotePlaySendRequest{target.deviceId, payload});
    const Result<RemotePlaySendResult> sent = co_await sending;
    if (alive.expired()) co_return;
    // A failed call has no outcome of its own; invalid fills in, and the log records "error"
    // instead of that name.
    const RemotePlaySendOutcome outcome = sent.isSuccess() ? sent.value()->outcome : RemotePlaySendOutcome::invalid;
    logEvent(QStringLiteral("remote_play_send"), payload, sent.isSuccess() ? memberName(outcome) : QStringLiteral("error"));
    // A sent command without an id is a generic failure too, because there is nothing to follow.
    if (!sent.isSuccess() || outcome != RemotePlaySendOutcome::sent || !sent.value()->commandId) {
        RemotePlayFailureKind kind = RemotePlayFailureKind::generic;
        if (sent.isSuccess() && outcome == RemotePlaySendOutcome::disabled) kind = RemotePlayFailureKind::disabled;
        if (sent.isSuccess() && outcome == RemotePlaySendOutcome::noTarget) kind = RemotePlayFailureKind::noTarget;
        if (sent.isSuccess() && outcome == RemotePlaySendOutcome::rateLimited) kind = RemotePlayFailureKind::rateLimited;
        fail(kind, payload, QStringLiteral("send"));
        co_return;
    }

    emitPhase(RemotePlayPhase::waiting);
    auto waiting = awaitStart(*sent.value()->commandId);
    const std::optional<RemotePlayCommandStatus> settled = co_await waiting;
    if (alive.expired() || isClosed()) co_return;
    // No settled row, after a timeout or the feed's end, becomes unknown. Together with expired it
    // falls to the last branch and is shown as no response.
    const RemotePlayStatus status = settled ? settled->status : RemotePlayStatus::unknown;
    if (status == RemotePlayStatus::started) {
        emitPhase(RemotePlayPhase::started);
        logEvent(QStringLiteral("remote_play_result"), payload, QStringLiteral("started"));
    } else if (status == RemotePlayStatus::failed) {
        fail(failureKindOfReason(settled->failureReason), payload, QStringLiteral("failed"));
    } else if (status == RemotePlayStatus::superseded) {
        // A superseded command ends quietly: no message and no result event.
        emitPhase(RemotePlayPhase::idle);
    } else {
        fail(RemotePlayFailureKind::noResponse, payload, QStringLiteral("no_response"));
    }
}

QCoro::Task<std::optional<RemotePlayCommandStatus>> RemotePlayController::awaitStart(QString commandId)
{
    // The callbacks below share ownership of these two and do not capture this, so they stay valid
    // whatever happens to the controller.
    auto done = std::make_shared<Completion>();
    auto outcome = std::make_shared<std::optional<RemotePlayCommandStatus>>();
    waitDone_ = done;
    // Completes without filling the outcome, so a wait of 20 s with no settling row returns none.
    waitTimer_ = deps_.scheduler->singleShot(kStartWait, [done] { done->complete(); });
    waitFeed_ = deps_.watchCommandStatus->call(std::move(commandId));
    waitFeed_->listen(
        [done, outcome](const Result<RemotePlayCommandStatus>& row) {
            // The first settling row wins and later ones are ignored. A failure is passed over
            // here because the feed's end follows it and completes the wait.
            if (done->isDone() || !row.isSuccess()) return;
            const RemotePlayStatus status = row.value()->status;
            // Only these four statuses settle the command; with any other the wait goes on.
            if (status != RemotePlayStatus::started && status != RemotePlayStatus::failed && status != RemotePlayStatus::superseded
                && status != RemotePlayStatus::expired) {
                return;
            }
            *outcome = *row.value();
            // Comes after the outcome is stored, since the waiting coroutine reads it once it
            // resumes.
            done->complete();
        },
        [done] { done->complete(); });
    auto waiter = Completion::waitFor(done);
    co_await waiter;
    // The wait may have ended because the controller closed; its parts are gone then.
    if (waitDone_ == done) endWait();
    co_return *outcome;
}

void RemotePlayController::endWait()
{
    waitTimer_.reset();
    waitFeed_.reset();
    waitDone_.reset();
}

void RemotePlayController::fail(RemotePlayFailureKind kind, const RemotePlayPayload& payload, const QString& resultText)
{
    emitPhase(RemotePlayPhase::failed, kind);
    logEvent(QStringLiteral("remote_play_result"), payload, resultText);
}

void RemotePlayController::settle()
{
    if (!state().busy()) emitPhase(RemotePlayPhase::idle);
}

void RemotePlayController::emitPhase(RemotePlayPhase phase, RemotePlayFailureKind failure)
{
    // Starts from the current state so the targets survive. The failure defaults to none, so
    // moving to another phase clears the last one.
    RemotePlayState next = state();
    next.phase = phase;
    next.failure = failure;
    emitIfOpen(*this, std::move(next));
}

void RemotePlayController::logEvent(const QString& name, const RemotePlayPayload& payload, const QString& result)
{
    // Analytics may be absent. The event is started detached, so a send does not wait for it.
    if (!deps_.analytics) return;
    startDetached(deps_.analytics->logEvent(name, AnalyticsParams{{QStringLiteral("content_type"), wireText(payload.type)}, {QStringLiteral("result"), result}}));
}

void RemotePlayController::close()
{
    // May run twice, once by the owner and again from the destructor; the second call does
    // nothing.
    if (isClosed()) return;
    refreshTimer_.reset();
    resubscribeTimer_.reset();
    onlineEvents_.reset();
    // Marks the holder closed before the wait is completed below, so the resumed send() sees
    // isClosed() and returns without a result.
    StateHolder::close();
    // A send waiting for the TV ends without a word.
    const std::shared_ptr<Completion> waiting = waitDone_;
    // Clears waitDone_, which is why a copy was taken first. awaitStart() then finds that its
    // completion is no longer the current one and skips its own cleanup.
    endWait();
    if (waiting) waiting->complete();
}

} // namespace tavelin
