/*
 * Keeps the user's ticket list as one variant state: each change copies the loaded state, edits
 * the copy and publishes it whole. Construction starts the first load; closing, reopening and
 * deleting publish the ticket's id as busy, await their use case, then read the state afresh,
 * because it may have been replaced during the wait. Loads and deletes that succeed with the
 * controller still there also hand the full list to the shared inbox. The stored list stays
 * complete, and the filter is applied only when visibleTickets is called.
 */
#include "app/helpdesk/list/support_tickets_controller.h"

#include "app/core/detached_task.h"
#include "app/core/message_key.h"

#include <QPointer>

#include <algorithm>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("SupportTicketsController");

bool kept(SupportTicketsFilter filter, const SupportTicket& ticket)
{
    switch (filter) {
    case SupportTicketsFilter::active: return ticket.isOpen();
    case SupportTicketsFilter::closed: return !ticket.isOpen();
    case SupportTicketsFilter::all: return true;
    }
    // Reached only by a value outside the three enumerators, which then hides nothing.
    return true;
}

} // namespace

// The screen cuts the support_filter_ prefix off these keys to name a filter for QML and puts it
// back to find one, so every key here has to keep that prefix and differ from the others.
QString labelKey(SupportTicketsFilter filter)
{
    switch (filter) {
    case SupportTicketsFilter::active: return messageKey(u"support_filter_active");
    case SupportTicketsFilter::closed: return messageKey(u"support_filter_closed");
    case SupportTicketsFilter::all: return messageKey(u"support_filter_all");
    }
    return messageKey(u"support_filter_all");
}

std::vector<SupportTicket> SupportTicketsLoaded::visibleTickets() const
{
    // Built anew from copies at each call. With tickets open, closed, open, the filter active
    // gives two, closed gives one and all gives three.
    std::vector<SupportTicket> visible;
    std::copy_if(tickets.begin(), tickets.end(), std::back_inserter(visible), [this](const SupportTicket& ticket) { return kept(filter, ticket); });
    return visible;
}

SupportTicketsController::SupportTicketsController(std::shared_ptr<LoadSupportTickets> loadTickets, std::shared_ptr<SetSupportTicketOpen> setOpen,
    std::shared_ptr<DeleteSupportTicket> deleteTicket, std::shared_ptr<AppLogger> logger, std::shared_ptr<SupportInbox> inbox, QObject* parent)
    : StateHolder<SupportTicketsState>(SupportTicketsInitial{}, parent), loadTickets_(std::move(loadTickets)), setOpen_(std::move(setOpen)),
      deleteTicket_(std::move(deleteTicket)), logger_(std::move(logger)), inbox_(std::move(inbox))
{
    startDetached(load());
}

QCoro::Task<> SupportTicketsController::load()
{
    if (!loaded()) emitIfOpen<SupportTicketsState>(*this, SupportTicketsLoading{});
    QPointer<SupportTicketsController> self(this);
    // A local share keeps the use case alive through the wait even if the controller is destroyed
    // meanwhile.
    std::shared_ptr<LoadSupportTickets> load = loadTickets_;
    const Result<std::vector<SupportTicket>> result = co_await load->call();
    // self is null once the controller is destroyed, so it is tested before isClosed touches the
    // object.
    if (!self || isClosed()) co_return;
    if (!result.isSuccess()) {
        logger_->logError(QStringLiteral("Failed to load support tickets: ") + result.errorMessage(), kTag);
        const QString message = result.errorMessage().isEmpty() ? QStringLiteral("Failed to load support tickets") : result.errorMessage();
        // This also replaces a list that was loaded before, and its filter with it: the next load
        // that succeeds starts at active again.
        emitIfOpen<SupportTicketsState>(*this, SupportTicketsFailure{message});
        co_return;
    }
    // Read after the wait, so that a filter chosen while the request ran is kept.
    const SupportTicketsFilter filter = loaded() ? loaded()->filter : SupportTicketsFilter::active;
    inbox_->updateFromTickets(*result.value());
    publishLoaded(SupportTicketsLoaded{*result.value(), filter, std::nullopt});
}

void SupportTicketsController::setFilter(SupportTicketsFilter filter)
{
    if (!loaded() || loaded()->filter == filter) return;
    SupportTicketsLoaded next = *loaded();
    next.filter = filter;
    publishLoaded(std::move(next));
}

// The id comes by value because the coroutine goes on after the caller's string may have gone.
QCoro::Task<> SupportTicketsController::setTicketOpen(QString ticketId, bool open)
{
    if (!loaded()) co_return;
    SupportTicketsLoaded busy = *loaded();
    busy.busyTicketId = ticketId;
    publishLoaded(std::move(busy));
    QPointer<SupportTicketsController> self(this);
    std::shared_ptr<SetSupportTicketOpen> setOpen = setOpen_;
    // The parameters are built before the wait: GCC destroys a temporary
    // inside a co_await expression too early.
    auto params = std::make_optional(SetSupportTicketOpenParams{ticketId, open});
    const Result<SupportTicket> result = co_await setOpen->call(std::move(params));
    // A reload that failed during the wait leaves no list to edit, so the state is tested again.
    if (!self || !loaded()) co_return;
    SupportTicketsLoaded next = *loaded();
    next.busyTicketId.reset();
    if (result.isSuccess()) {
        for (SupportTicket& ticket : next.tickets) {
            // Replaced in place by the record the request returned, so the ticket keeps its
            // position.
            if (ticket.id == ticketId) ticket = *result.value();
        }
    } else {
        logger_->logError(QStringLiteral("Failed to set ticket ") + ticketId + QStringLiteral(" open=") + (open ? QStringLiteral("true") : QStringLiteral("false")) +
                QStringLiteral(": ") + result.errorMessage(),
            kTag);
    }
    publishLoaded(std::move(next));
}

QCoro::Task<bool> SupportTicketsController::deleteTicket(QString ticketId)
{
    if (!loaded()) co_return false;
    SupportTicketsLoaded busy = *loaded();
    busy.busyTicketId = ticketId;
    publishLoaded(std::move(busy));
    QPointer<SupportTicketsController> self(this);
    std::shared_ptr<DeleteSupportTicket> remove = deleteTicket_;
    auto params = std::make_optional(DeleteSupportTicketParams{ticketId});
    const VoidResult result = co_await remove->call(std::move(params));
    // Without a list to edit, the caller still learns how the request ended.
    if (!self || !loaded()) co_return result.isSuccess();
    SupportTicketsLoaded next = *loaded();
    next.busyTicketId.reset();
    if (!result.isSuccess()) {
        logger_->logError(QStringLiteral("Failed to delete ticket ") + ticketId + QStringLiteral(": ") + result.errorMessage(), kTag);
        publishLoaded(std::move(next));
        co_return false;
    }
    std::erase_if(next.tickets, [&](const SupportTicket& ticket) { return ticket.id == ticketId; });
    // Has to come before the next line, which moves the tickets away.
    inbox_->updateFromTickets(next.tickets);
    publishLoaded(std::move(next));
    co_return true;
}

std::optional<QString> SupportTicketsController::toggleTicket(const QString& ticketId)
{
    if (!loaded()) return std::nullopt;
    // This reference and the iterator below point into the current state, which setTicketOpen
    // replaces when it publishes, so neither is used after a task has started.
    const auto& tickets = loaded()->tickets;
    const auto chosen = std::find_if(tickets.begin(), tickets.end(), [&](const SupportTicket& ticket) { return ticket.id == ticketId; });
    if (chosen == tickets.end()) return std::nullopt;
    const bool someOpen = std::any_of(tickets.begin(), tickets.end(), [](const SupportTicket& ticket) { return ticket.isOpen(); });
    // With A closed and B open, toggling B closes it and toggling A is refused. Once B is closed
    // nothing is open, and toggling A lands here and reopens it.
    if (!someOpen) {
        startDetached(setTicketOpen(ticketId, true));
    } else if (chosen->isOpen()) {
        startDetached(setTicketOpen(ticketId, false));
    } else {
        return messageKey(u"support_error_already_open");
    }
    return std::nullopt;
}

// Searches the whole list whatever the filter hides, and returns a copy that stays valid when the
// state changes.
std::optional<SupportTicket> SupportTicketsController::firstOpenTicket() const
{
    if (!loaded()) return std::nullopt;
    for (const SupportTicket& ticket : loaded()->tickets) {
        if (ticket.isOpen()) return ticket;
    }
    return std::nullopt;
}

} // namespace tavelin
