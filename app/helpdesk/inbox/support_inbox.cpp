#include "app/helpdesk/inbox/support_inbox.h"

#include "app/core/detached_task.h"

#include <QPointer>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("SupportInbox");

} // namespace

SupportInbox::SupportInbox(std::shared_ptr<LoadSupportTickets> loadTickets, BackendAuth* authEvents, std::function<bool()> isSignedIn,
    std::shared_ptr<AppLogger> logger, std::shared_ptr<AppLifecycleObserver> lifecycle, QObject* parent)
    : StateHolder<SupportInboxState>(SupportInboxState{}, parent), loadTickets_(std::move(loadTickets)), isSignedIn_(std::move(isSignedIn)),
      logger_(std::move(logger)), lifecycle_(std::move(lifecycle))
{
    if (lifecycle_) {
        resumeListener_ = connect(lifecycle_.get(), &AppLifecycleObserver::foregroundChanged, this, [this](bool foreground) {
            if (foreground) startDetached(refresh());
        });
    }
    if (authEvents) authSubscription_ = connect(authEvents, &BackendAuth::authStateChanged, this, &SupportInbox::onAuthEvent);
}

SupportInbox::~SupportInbox() = default;

void SupportInbox::onAuthEvent(AuthChangeEvent event)
{
    switch (event) {
    case AuthChangeEvent::initialSession:
    case AuthChangeEvent::signedIn:
        startDetached(refresh());
        break;
    case AuthChangeEvent::signedOut:
        reset();
        break;
    default:
        break;
    }
}

QCoro::Task<> SupportInbox::start()
{
    if (started_) co_return;
    started_ = true;
    co_await refresh();
}

QCoro::Task<> SupportInbox::refresh()
{
    if (isClosed() || !isSignedIn_()) co_return;
    const int generation = refreshGeneration_;
    QPointer<SupportInbox> self(this);
    std::shared_ptr<LoadSupportTickets> load = loadTickets_;
    const Result<std::vector<SupportTicket>> result = co_await load->call();
    // A sign-out meanwhile: the result is the previous user's.
    if (!self || isClosed() || generation != refreshGeneration_) co_return;
    if (result.isSuccess()) {
        updateFromTickets(*result.value());
    } else {
        logger_->logError(QStringLiteral("Failed to refresh support inbox: ") + result.errorMessage(), kTag);
    }
}

void SupportInbox::updateFromTickets(const std::vector<SupportTicket>& tickets)
{
    QSet<QString> unread;
    for (const SupportTicket& ticket : tickets) {
        if (ticket.isUnread()) unread.insert(ticket.id);
    }
    if (unread == state().unreadTicketIds) return;
    emitIfOpen(*this, SupportInboxState{std::move(unread)});
}

void SupportInbox::markRead(const QString& ticketId)
{
    if (!state().unreadTicketIds.contains(ticketId)) return;
    QSet<QString> unread = state().unreadTicketIds;
    unread.remove(ticketId);
    emitIfOpen(*this, SupportInboxState{std::move(unread)});
}

void SupportInbox::reset()
{
    started_ = false;
    ++refreshGeneration_;
    emitIfOpen(*this, SupportInboxState{});
}

void SupportInbox::close()
{
    disconnect(resumeListener_);
    disconnect(authSubscription_);
    StateHolder<SupportInboxState>::close();
}

} // namespace tavelin
