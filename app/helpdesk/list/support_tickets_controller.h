#pragma once

#include "app/core/app_logger.h"
#include "app/core/state_holder.h"
#include "app/helpdesk/inbox/support_inbox.h"
#include "app/helpdesk/tickets/support_use_cases.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tavelin {

// In chip order; active is the first choice.
enum class SupportTicketsFilter { active, closed, all };
inline constexpr std::array<SupportTicketsFilter, 3> kSupportTicketsFilters{SupportTicketsFilter::active, SupportTicketsFilter::closed,
    SupportTicketsFilter::all};
// "support_filter_active" …
QString labelKey(SupportTicketsFilter filter);

struct SupportTicketsInitial {
    bool operator==(const SupportTicketsInitial&) const = default;
};
struct SupportTicketsLoading {
    bool operator==(const SupportTicketsLoading&) const = default;
};
struct SupportTicketsLoaded {
    std::vector<SupportTicket> tickets; // all of them, in the service's order
    SupportTicketsFilter filter = SupportTicketsFilter::active;
    std::optional<QString> busyTicketId; // the one close, reopen or delete in flight

    // The tickets the filter keeps, in list order.
    std::vector<SupportTicket> visibleTickets() const;
    bool operator==(const SupportTicketsLoaded&) const = default;
};
struct SupportTicketsFailure {
    QString message; // shown as it stands
    bool operator==(const SupportTicketsFailure&) const = default;
};
using SupportTicketsState = std::variant<SupportTicketsInitial, SupportTicketsLoading, SupportTicketsLoaded, SupportTicketsFailure>;

// The signed-in user's tickets for the support list: one per visit, loading
// at once. It keeps the inbox current with every list it loads or deletes from.
class SupportTicketsController : public StateHolder<SupportTicketsState> {
public:
    SupportTicketsController(std::shared_ptr<LoadSupportTickets> loadTickets, std::shared_ptr<SetSupportTicketOpen> setOpen,
        std::shared_ptr<DeleteSupportTicket> deleteTicket, std::shared_ptr<AppLogger> logger, std::shared_ptr<SupportInbox> inbox,
        QObject* parent = nullptr);

    // A loaded list stays shown while it is loaded again. Never fails.
    QCoro::Task<> load();
    void setFilter(SupportTicketsFilter filter);
    QCoro::Task<> setTicketOpen(QString ticketId, bool open);
    // True when the ticket was deleted.
    QCoro::Task<bool> deleteTicket(QString ticketId);

    // The menu's close-or-reopen, decided on the whole list: while some
    // ticket is open only that one may be closed, and reopening another is
    // refused with the returned message key before any request.
    std::optional<QString> toggleTicket(const QString& ticketId);
    // The first open ticket in list order, which the floating button opens.
    std::optional<SupportTicket> firstOpenTicket() const;

private:
    const SupportTicketsLoaded* loaded() const { return std::get_if<SupportTicketsLoaded>(&state()); }
    void publishLoaded(SupportTicketsLoaded next) { emitIfOpen<SupportTicketsState>(*this, std::move(next)); }

    std::shared_ptr<LoadSupportTickets> loadTickets_;
    std::shared_ptr<SetSupportTicketOpen> setOpen_;
    std::shared_ptr<DeleteSupportTicket> deleteTicket_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<SupportInbox> inbox_;
};

} // namespace tavelin
