#pragma once

#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/core/state_holder.h"
#include "app/helpdesk/inbox/support_inbox.h"
#include "app/helpdesk/tickets/support_use_cases.h"

#include <QCoroTask>
#include <QMetaType>

#include <memory>
#include <variant>
#include <vector>

namespace tavelin {

// The argument of the route "support-thread".
struct SupportThreadParams {
    QString ticketId;
    QString subject; // the title until the ticket is loaded
    bool operator==(const SupportThreadParams&) const = default;
};

struct SupportThreadLoading {
    bool operator==(const SupportThreadLoading&) const = default;
};
struct SupportThreadLoaded {
    SupportTicket ticket;
    std::vector<SupportMessage> messages; // oldest first
    bool sending = false;
    bool toggling = false;

    // Open, and the last message is the user's: the team answers next.
    bool awaitingReply() const { return ticket.isOpen() && !messages.empty() && messages.back().isFromUser(); }
    bool canCompose() const { return ticket.isOpen() && !sending && !awaitingReply(); }
    bool operator==(const SupportThreadLoaded&) const = default;
};
struct SupportThreadFailure {
    QString message; // shown as it stands
    bool operator==(const SupportThreadFailure&) const = default;
};
using SupportThreadState = std::variant<SupportThreadLoading, SupportThreadLoaded, SupportThreadFailure>;

// Whether the message list scrolls to its end on this change: only when a
// loaded conversation changes its number of messages, never on the first
// display (which starts at the oldest message).
bool scrollsToEndOnChange(const SupportThreadState& previous, const SupportThreadState& next);

// One ticket's conversation, for one visit: loads at once and marks an
// unread reply read. `changed` tells the list whether anything happened here.
class SupportThreadController : public StateHolder<SupportThreadState> {
public:
    struct UseCases {
        std::shared_ptr<LoadSupportTicket> load;
        std::shared_ptr<SendSupportMessage> send;
        std::shared_ptr<SetSupportTicketOpen> setOpen;
        std::shared_ptr<MarkSupportTicketRead> markRead;
    };

    SupportThreadController(QString ticketId, UseCases useCases, std::shared_ptr<AppLogger> logger, std::shared_ptr<SupportInbox> inbox,
        std::shared_ptr<Clock> clock = systemClock(), QObject* parent = nullptr);

    // With the mark-read that may follow. Never fails.
    QCoro::Task<> load();
    QCoro::Task<> markRead(SupportTicket ticket);
    // True when the message was stored; refused (false, nothing sent) while
    // another send runs, before the load or on a closed ticket.
    QCoro::Task<bool> sendMessage(QString text);
    // Ignored while a change runs.
    QCoro::Task<> setOpen(bool open);

    bool changed() const { return changed_; }
    const QString& ticketId() const { return ticketId_; }

private:
    const SupportThreadLoaded* loaded() const { return std::get_if<SupportThreadLoaded>(&state()); }
    void publish(SupportThreadState next) { emitIfOpen(*this, std::move(next)); }

    QString ticketId_;
    UseCases useCases_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<SupportInbox> inbox_;
    std::shared_ptr<Clock> clock_;
    bool changed_ = false;
};

} // namespace tavelin

Q_DECLARE_METATYPE(tavelin::SupportThreadParams)
