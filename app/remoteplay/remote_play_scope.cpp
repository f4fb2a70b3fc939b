/*
 * Connects a play-on-TV button with its controller. State changes of the controller become
 * signals, while a press runs as a coroutine that builds the payload, settles on a target and
 * sends. With several targets the coroutine waits in openChooser until closeChooser stores a row
 * and completes the wait. The scope can be destroyed during a wait, so the coroutines hold a weak
 * pointer to alive_ and test it before they touch members again.
 */
#include "app/remoteplay/remote_play_scope.h"

#include "app/core/app_logger.h"
#include "app/core/completion.h"
#include "app/core/detached_task.h"
#include "app/core/service_locator.h"
#include "app/player/remote/remote_play_request_builder.h"

namespace tavelin {
namespace {

std::shared_ptr<RemotePlayController> controllerFromContainer()
{
    ServiceLocator& locator = ServiceLocator::instance();
    if (!locator.isRegistered<RemotePlayController>()) {
        AppLogger().logError(QStringLiteral("No remote play in this composition: the TV button stays hidden"), QStringLiteral("RemotePlayScope"));
        return nullptr;
    }
    return locator.get<RemotePlayController>();
}

} // namespace

RemotePlayScope::RemotePlayScope(QObject* parent) : RemotePlayScope(controllerFromContainer(), parent) {}

RemotePlayScope::RemotePlayScope(std::shared_ptr<RemotePlayController> controller, QObject* parent)
    : QObject(parent), controller_(std::move(controller))
{
    if (!controller_) return;
    // Taken before connecting and starting, so the first change is compared with the state from
    // before the start.
    last_ = controller_->state();
    connect(controller_.get(), &StateHolderBase::stateChanged, this, &RemotePlayScope::onState);
    controller_->start();
}

RemotePlayScope::~RemotePlayScope()
{
    // Waits resumed from here find the scope gone.
    alive_.reset();
    // Ends a pending choice without a row, so its coroutine finishes instead of waiting on. With
    // alive_ already empty, no signal goes out.
    closeChooser(std::nullopt);
    if (controller_) controller_->close();
}

void RemotePlayScope::setRequestSource(QObject* source)
{
    if (requestSource_ == source) return;
    requestSource_ = source;
    Q_EMIT requestSourceChanged();
}

int RemotePlayScope::targetCount() const { return controller_ ? static_cast<int>(controller_->state().targets.size()) : 0; }

bool RemotePlayScope::busy() const { return controller_ && controller_->state().busy(); }

void RemotePlayScope::onState()
{
    const RemotePlayState previous = last_;
    // Stored before any signal or settle() call, so a change raised from within those is compared
    // with the newest state.
    last_ = controller_->state();
    // The count is enough, as the properties notified by this signal depend on nothing else.
    if (previous.targets.size() != last_.targets.size()) Q_EMIT targetsChanged();
    if (previous.busy() != last_.busy()) Q_EMIT busyChanged();
    if (previous.phase == last_.phase) return;
    // The message is read before settle() moves the controller out of this phase.
    if (const std::optional<QString> key = remotePlayMessage(last_)) Q_EMIT messageRequested(*key);
    if (last_.phase == RemotePlayPhase::started) {
        controller_->settle();
        Q_EMIT startedOnTv();
    } else if (last_.phase == RemotePlayPhase::failed) {
        controller_->settle();
    }
}

void RemotePlayScope::press()
{
    if (!controller_ || busy()) return;
    startDetached(pressed());
}

QCoro::Task<> RemotePlayScope::pressed()
{
    // A source that is unset, destroyed or of another type gives null here, and the press ends
    // quietly.
    auto* builder = dynamic_cast<RemotePlayRequestBuilder*>(requestSource_.data());
    if (!controller_ || busy() || !builder) co_return;
    const std::weak_ptr<bool> alive = alive_;
    const QPointer<QObject> source = requestSource_;
    auto building = builder->buildRemotePlayRequest();
    const std::optional<RemotePlayPayload> payload = co_await building;
    // The button may have gone meanwhile, or its TVs.
    if (alive.expired() || !source || !payload || !available()) co_return;
    co_await chooseTargetAndSend(*payload);
}

QCoro::Task<> RemotePlayScope::chooseTargetAndSend(RemotePlayPayload payload)
{
    if (!controller_) co_return;
    const std::weak_ptr<bool> alive = alive_;
    // A copy, so the picked row still refers to the list the chooser was opened for, even if the
    // controller's targets change meanwhile.
    const std::vector<PlaybackTarget> targets = controller_->state().targets;
    if (targets.empty()) co_return;
    std::size_t index = 0;
    if (targets.size() > 1) {
        auto choosing = openChooser(static_cast<int>(targets.size()));
        const std::optional<int> row = co_await choosing;
        if (alive.expired() || !row || *row < 0 || static_cast<std::size_t>(*row) >= targets.size()) co_return;
        index = static_cast<std::size_t>(*row);
    }
    // This local pointer keeps the controller alive until send() ends, even if the scope goes
    // first.
    const std::shared_ptr<RemotePlayController> controller = controller_;
    co_await controller->send(std::move(payload), targets[index]);
}

QCoro::Task<std::optional<int>> RemotePlayScope::openChooser(int rows)
{
    // A chooser still open is dismissed, so its waiter resumes with no row before the new one
    // takes over.
    closeChooser(std::nullopt);
    auto done = std::make_shared<Completion>();
    // The coroutine shares the pick with the scope and reads its own pointer after the wait, so it
    // needs no member by then.
    auto pick = std::make_shared<std::optional<int>>();
    chooserDone_ = done;
    chooserPick_ = pick;
    chooserRows_ = rows;
    chooserOpen_ = true;
    Q_EMIT chooserChanged();
    auto waiter = Completion::waitFor(done);
    co_await waiter;
    co_return *pick;
}

void RemotePlayScope::choose(int row) { closeChooser(row); }

void RemotePlayScope::dismissChooser() { closeChooser(std::nullopt); }

void RemotePlayScope::closeChooser(std::optional<int> row)
{
    // With no choice pending this does nothing, so a second tap on a row has no effect.
    if (!chooserDone_) return;
    // The members are emptied before the signal, so a call to closeChooser from a handler returns
    // at once.
    const std::shared_ptr<Completion> done = std::exchange(chooserDone_, nullptr);
    *std::exchange(chooserPick_, nullptr) = row;
    chooserOpen_ = false;
    if (alive_) Q_EMIT chooserChanged();
    // The choice acts once the sheet is closed.
    done->complete();
}

} // namespace tavelin
