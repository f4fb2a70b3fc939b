#pragma once

#include "app/helpdesk/tickets/support_records.h"

#include <QCoroTask>

#include <optional>
#include <vector>

namespace tavelin {

// The support calls of the service. Every operation raises on any error of
// the client or of reading a row; those that filter by the user raise
// SupportAuthRequired before sending anything when nobody is signed in.
class SupportRemoteDataSource {
public:
    virtual ~SupportRemoteDataSource() = default;

    // The user's tickets that are not deleted, last changed first.
    virtual QCoro::Task<std::vector<SupportTicketRow>> listTickets() = 0;
    // One of the user's tickets that is not deleted; none is an error.
    virtual QCoro::Task<SupportTicketRow> fetchTicket(QString ticketId) = 0;
    // Oldest first.
    virtual QCoro::Task<std::vector<SupportMessageRow>> fetchMessages(QString ticketId) = 0;
    virtual QCoro::Task<SupportMessageRow> insertMessage(QString ticketId, QString body) = 0;
    virtual QCoro::Task<SupportTicketRow> updateTicketStatus(QString ticketId, bool open) = 0;
    // Marks the ticket deleted; a ticket the update did not reach is an error.
    virtual QCoro::Task<void> softDeleteTicket(QString ticketId) = 0;
    // The new ticket; none when the service refused (an open one exists).
    virtual QCoro::Task<std::optional<SupportTicketRow>> createTicket(QString subject, SupportTicketType type, QString body) = 0;
    virtual QCoro::Task<void> markTicketRead(QString ticketId) = 0;
};

} // namespace tavelin
