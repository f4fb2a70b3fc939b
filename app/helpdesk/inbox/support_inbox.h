#pragma once

#include "app/core/app_logger.h"
#include "app/core/state_holder.h"
#include "app/helpdesk/tickets/support_use_cases.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "platform/backend/backend_auth.h"

#include <QMetaObject>
#include <QSet>

#include <functional>
#include <memory>

namespace tavelin {

struct SupportInboxState {
    QSet<QString> unreadTicketIds;
    bool operator==(const SupportInboxState& other) const = default;
};

// Which of the signed-in user's tickets carry a reply of the support team
// the user has not read yet; one for the whole process. It asks the service
// on the first start, when the client reports a restored session or a
// sign-in, and whenever the application comes back to the foreground; a
// sign-out empties it. Between those, the support screens keep it current.
class SupportInbox : public StateHolder<SupportInboxState> {
public:
    SupportInbox(std::shared_ptr<LoadSupportTickets> loadTickets, BackendAuth* authEvents, std::function<bool()> isSignedIn,
        std::shared_ptr<AppLogger> logger, std::shared_ptr<AppLifecycleObserver> lifecycle, QObject* parent = nullptr);
    ~SupportInbox() override;

    // The first call refreshes; later ones do nothing.
    QCoro::Task<> start();
    // Replaces the set from the service's list; never fails (a failure is
    // logged and changes nothing). A result that arrives after a sign-out
    // is dropped.
    QCoro::Task<> refresh();
    void updateFromTickets(const std::vector<SupportTicket>& tickets);
    void markRead(const QString& ticketId);
    // After a sign-out: empty, and the next start refreshes again.
    void reset();
    void close() override;

    bool hasUnread() const { return !state().unreadTicketIds.isEmpty(); }

private:
    void onAuthEvent(AuthChangeEvent event);

    std::shared_ptr<LoadSupportTickets> loadTickets_;
    std::function<bool()> isSignedIn_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<AppLifecycleObserver> lifecycle_;
    QMetaObject::Connection authSubscription_;
    QMetaObject::Connection resumeListener_;
    bool started_ = false;
    int refreshGeneration_ = 0;
};

} // namespace tavelin
