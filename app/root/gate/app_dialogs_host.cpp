/*
 * Queues the messages of the gate state as dialogs, one at a time, and writes the user's answer
 * back to the gate model. State changes, route changes, the end of the guest prompt and the start
 * timer lead to startPass(), which launches a detached coroutine. That pass picks a message,
 * publishes it through shown_ and sleeps on closed_ until choose() completes it. After a wait the
 * coroutines test a weak pointer to alive_ before they touch the host again, because it may be
 * destroyed meanwhile.
 */
#include "app/root/gate/app_dialogs_host.h"

#include "app/core/detached_task.h"
#include "app/kit/config/localized_text.h"
#include "app/kit/links/external_links.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/navigation/route_change_notifier.h"
#include "app/users/guest/guest_migration_prompt_flag.h"

namespace tavelin {

AppDialogsHost::AppDialogsHost(std::shared_ptr<AppGateModel> gate, std::shared_ptr<Translator> translator, std::shared_ptr<UrlLauncher> launcher,
    NavigationService& navigation, RouteChangeNotifier& routeChanges, std::shared_ptr<Scheduler> scheduler, Milliseconds startDelay, QObject* parent)
    : QObject(parent)
    , gate_(std::move(gate))
    , translator_(std::move(translator))
    , launcher_(std::move(launcher))
    , navigation_(navigation)
    , scheduler_(std::move(scheduler))
    , startDelay_(startDelay)
{
    // Taken before the connections so that a first state change which leaves these three values
    // alone starts no pass. Whatever is pending already is picked up by the pass of the start
    // timer.
    lastAnnouncement_ = pendingAnnouncement(gate_->state());
    lastUpdate_ = pendingOptionalUpdate(gate_->state());
    lastBlocking_ = isGateBlocking(gate_->state());
    connect(gate_.get(), &StateHolderBase::stateChanged, this, &AppDialogsHost::onGateState);
    connect(&routeChanges, &RouteChangeNotifier::changesChanged, this, &AppDialogsHost::startPass);
    // A pass gives up while the prompt is active, so its end has to start a new one.
    connect(&guestMigrationPromptActive(), &ObservableFlag::changed, this, [this](bool active) {
        if (!active) startPass();
    });
    // The texts are built on each read of dialog(), so a language switch needs no more than the
    // notification.
    connect(translator_.get(), &Translator::localeChanged, this, [this] {
        if (shown_) Q_EMIT dialogChanged();
    });
}

AppDialogsHost::~AppDialogsHost()
{
    // The order matters: complete() resumes the waiting pass inside this destructor, and the pass
    // must find alive_ expired by then or it would go on using the host.
    mounted_ = false;
    // A pass waiting on an open dialog wakes up (right here) and sees the
    // host is gone.
    alive_.reset();
    if (closed_) closed_->complete();
}

void AppDialogsHost::mount()
{
    if (mounted_) return;
    mounted_ = true;
    startTimer_ = scheduler_->singleShot(startDelay_, [this] {
        // Must be set before startPass(), since a pass returns at once while ready_ is false.
        ready_ = true;
        startPass();
    });
}

// Compares the three derived values, not the whole state, so a change elsewhere in it, such as a
// note that a fetch is running, does not start a pass by itself.
void AppDialogsHost::onGateState()
{
    const AppGateState& state = gate_->state();
    auto announcement = pendingAnnouncement(state);
    auto update = pendingOptionalUpdate(state);
    const bool blocking = isGateBlocking(state);
    const bool differs = announcement != lastAnnouncement_ || update != lastUpdate_ || blocking != lastBlocking_;
    lastAnnouncement_ = std::move(announcement);
    lastUpdate_ = std::move(update);
    lastBlocking_ = blocking;
    if (differs) startPass();
}

// Requests before mount() are dropped, not queued; the timer's pass reads the current state
// anyway.
void AppDialogsHost::startPass()
{
    if (!mounted_) return;
    startDetached(runPostStartDialogs());
}

QString AppDialogsHost::language() const { return languageCodeOf(translator_->locale()); }

QCoro::Task<> AppDialogsHost::runPostStartDialogs()
{
    std::weak_ptr<bool> alive = alive_;
    for (;;) {
        // The expiry test comes first because the other operands are members of the host.
        // dialogOpen_ turns away passes started while another one is still busy with its dialog.
        if (alive.expired() || !ready_ || dialogOpen_ || !mounted_) co_return;
        // A copy, since the pass may be suspended below while the model moves on to another state.
        const AppGateState state = gate_->state();
        if (isGateBlocking(state)) co_return;
        if (guestMigrationPromptActive().value()) co_return;
        if (const auto announcement = pendingAnnouncement(state)) {
            // Set before the wait and cleared after the answer is recorded, so it outlasts shown_,
            // which choose() empties at once. Without it a pass could slip in and show the same
            // announcement before it is marked.
            dialogOpen_ = true;
            // Tasks with arguments are started apart from their co_await:
            // g++ 12 may destroy temporaries of a co_await expression twice.
            auto showing = showAnnouncementDialog(*announcement);
            const bool shown = co_await showing;
            if (alive.expired()) co_return;
            dialogOpen_ = false;
            // Starts over with a fresh state, as the gate or the guest prompt may have become
            // active meanwhile. If no announcement is pending any more, the next lap reaches the
            // update.
            if (shown) continue;
            // An announcement without a text to show hides nothing behind
            // it: the update offer may still follow.
            if (!navigation_.topRouteName()) co_return;
        }
        const auto update = pendingOptionalUpdate(state);
        // An update without a version number is not offered.
        if (update && update->latestVersion) {
            dialogOpen_ = true;
            auto showing = showOptionalUpdateDialog(*update);
            co_await showing;
            if (alive.expired()) co_return;
            dialogOpen_ = false;
        }
        co_return;
    }
}

QCoro::Task<bool> AppDialogsHost::showAnnouncementDialog(Announcement announcement)
{
    const QString lang = language();
    // Both texts must be blank to skip the dialog; with a body alone, requestFor() fills in a
    // default title.
    if (announcement.title.resolve(lang).isEmpty() && announcement.body.resolve(lang).isEmpty()) co_return false;
    std::weak_ptr<bool> alive = alive_;
    auto showing = showAppGateDialog(ShownDialog{Shown::announcement, announcement, std::nullopt});
    const std::optional<GateDialogChoice> choice = co_await showing;
    // No choice means that there was no navigator or that the host went away, so nothing may be
    // recorded as seen.
    if (!choice || alive.expired()) co_return false;
    if (*choice == GateDialogChoice::primary && announcement.actionUrl) openDialogLink(*announcement.actionUrl);
    // The announcement shown, not whatever is pending now: a newer one may
    // have come in while the dialog was open.
    if (announcement.dismissible) {
        auto marking = gate_->markAnnouncementSeen(announcement.id);
        co_await marking;
    } else if (*choice == GateDialogChoice::secondary) {
        // Closed for this run only; it is shown again at the next start.
        gate_->closeAnnouncementForSession(announcement.id);
    }
    co_return true;
}

// Whichever way the dialog is closed, the offer is passed to skipPendingUpdate(); going to the
// store counts as an answer just as "later" does.
QCoro::Task<> AppDialogsHost::showOptionalUpdateDialog(AppUpdateInfo update)
{
    std::weak_ptr<bool> alive = alive_;
    auto showing = showAppGateDialog(ShownDialog{Shown::update, std::nullopt, update});
    const std::optional<GateDialogChoice> choice = co_await showing;
    if (!choice || alive.expired()) co_return;
    if (*choice == GateDialogChoice::primary && update.storeUrl) openDialogLink(*update.storeUrl);
    // The build offered, not one that came in while the dialog was open.
    auto skipping = gate_->skipPendingUpdate(update);
    co_await skipping;
}

QCoro::Task<std::optional<GateDialogChoice>> AppDialogsHost::showAppGateDialog(ShownDialog dialog)
{
    // Without a navigator there is nothing to show the dialog over.
    if (!navigation_.topRouteName()) co_return std::nullopt;
    std::weak_ptr<bool> alive = alive_;
    // Both members are set before the signal, because a handler may read dialog() or call choose()
    // straight away.
    shown_ = std::move(dialog);
    closed_ = std::make_shared<Completion>();
    // choose() empties closed_ before completing it, so the waiter keeps its own reference.
    const std::shared_ptr<Completion> closed = closed_;
    Q_EMIT dialogChanged();
    auto waiter = Completion::waitFor(closed);
    co_await waiter;
    if (alive.expired()) co_return std::nullopt;
    co_return choice_;
}

void AppDialogsHost::choose(int choice)
{
    if (!shown_ || !closed_) return;
    // Rebuilt to check the number against what the dialog offers. For an announcement without a
    // link, choose(0) finds no primary label and returns with the dialog still open.
    const GateDialogRequest request = requestFor(*shown_);
    GateDialogChoice chosen = GateDialogChoice::outside;
    if (choice == 0 && request.primaryLabel) {
        chosen = GateDialogChoice::primary;
    } else if (choice == 1 && request.secondaryLabel) {
        chosen = GateDialogChoice::secondary;
    } else if (choice == 2 && request.barrierDismissible) {
        chosen = GateDialogChoice::outside;
    } else {
        return;
    }
    // The choice is stored and both members are cleared before complete(), which may resume the
    // pass on the spot. The pass reads choice_ and may open the next dialog, whose shown_ and
    // closed_ a later clean-up would wipe out.
    choice_ = chosen;
    shown_.reset();
    const std::shared_ptr<Completion> closed = std::exchange(closed_, nullptr);
    Q_EMIT dialogChanged();
    closed->complete();
}

// Works from the stored message on each call and keeps no text, so the result follows the current
// language. The optional that matches dialog.kind must be filled, as it is dereferenced unchecked.
GateDialogRequest AppDialogsHost::requestFor(const ShownDialog& dialog) const
{
    const Translator& tr = *translator_;
    const QString lang = language();
    GateDialogRequest request;
    if (dialog.kind == Shown::announcement) {
        const Announcement& announcement = *dialog.announcement;
        request.title = announcement.title.resolve(lang);
        if (request.title.isEmpty()) request.title = tr.t(QStringLiteral("announcement_default_title"));
        request.body = announcement.body.resolve(lang);
        // Only a warning changes the tone; the other severities keep the default "primary" and
        // differ by symbol.
        switch (announcement.severity) {
        case AnnouncementSeverity::critical: request.symbol = QStringLiteral("error"); break;
        case AnnouncementSeverity::warning:
            request.symbol = QStringLiteral("warning");
            request.symbolTone = QStringLiteral("warning");
            break;
        case AnnouncementSeverity::info: request.symbol = QStringLiteral("campaign"); break;
        }
        if (announcement.actionUrl) request.primaryLabel = tr.t(QStringLiteral("announcement_open_action"));
        // A message that cannot be dismissed for good can still be closed
        // for this run, so it never locks the whole app.
        request.secondaryLabel = tr.t(announcement.dismissible ? QStringLiteral("announcement_dismiss") : QStringLiteral("announcement_close"));
        request.barrierDismissible = announcement.dismissible;
        return request;
    }
    const AppUpdateInfo& update = *dialog.update;
    request.symbol = QStringLiteral("system_update");
    request.title = tr.t(QStringLiteral("optional_update_title"));
    request.body = tr.t(QStringLiteral("optional_update_body"), {{QStringLiteral("version"), update.latestVersion.value_or(QString())}});
    const QString notes = update.releaseNotes.resolve(lang);
    // Release notes follow the standard sentence after a blank line.
    if (!notes.isEmpty()) request.body += QStringLiteral("\n\n") + notes;
    if (update.storeUrl) request.primaryLabel = tr.t(QStringLiteral("app_gate_update_action"));
    request.secondaryLabel = tr.t(QStringLiteral("optional_update_later"));
    request.barrierDismissible = true;
    return request;
}

QVariantMap AppDialogsHost::dialog() const
{
    if (!shown_) return {};
    const GateDialogRequest request = requestFor(*shown_);
    return {
        {QStringLiteral("symbol"), request.symbol},
        {QStringLiteral("symbolTone"), request.symbolTone},
        {QStringLiteral("title"), request.title},
        {QStringLiteral("body"), request.body},
        {QStringLiteral("primaryLabel"), request.primaryLabel.value_or(QString())},
        {QStringLiteral("secondaryLabel"), request.secondaryLabel.value_or(QString())},
        {QStringLiteral("barrierDismissible"), request.barrierDismissible},
    };
}

// The lambda captures nothing and takes its data as parameters: those are copied into the
// coroutine frame, while captures would die with the lambda object when this function returns.
void AppDialogsHost::openDialogLink(const QString& url)
{
    auto open = [](AppDialogsHost* host, std::weak_ptr<bool> alive, QString link, std::shared_ptr<UrlLauncher> launcher) -> QCoro::Task<> {
        auto opening = openExternalUrl(std::move(link), *launcher);
        const bool opened = co_await opening;
        // The expiry test must precede any use of host, which is a plain pointer.
        if (opened || alive.expired()) co_return;
        if (host->navigation_.topRouteName()) Q_EMIT host->snackRequested(host->translator_->t(QStringLiteral("app_gate_open_failed")));
    };
    startDetached(open(this, alive_, url, launcher_));
}

} // namespace tavelin
