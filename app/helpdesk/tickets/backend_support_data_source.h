/*
 * Declares the support data source that works over the backend client, using the session's user
 * for its ticket queries and a clock for the time of deletion.
 */
#pragma once

#include "app/core/clock.h"
#include "app/helpdesk/tickets/support_remote_data_source.h"
#include "platform/backend/backend_client.h"

#include <memory>

namespace tavelin {

// The support tables and procedures of the Tavelin service over its client.
class BackendSupportDataSource : public SupportRemoteDataSource {
public:
    // The clock is read only by softDeleteTicket; passing another one gives tests a known
    // deleted_at.
    explicit BackendSupportDataSource(std::shared_ptr<BackendClient> client, std::shared_ptr<Clock> clock = systemClock());

    QCoro::Task<std::vector<SupportTicketRow>> listTickets() override;
    // Ids and texts are taken by value here and below: each coroutine keeps its own copies, which
    // a reference could not guarantee across the wait.
    QCoro::Task<SupportTicketRow> fetchTicket(QString ticketId) override;
    QCoro::Task<std::vector<SupportMessageRow>> fetchMessages(QString ticketId) override;
    QCoro::Task<SupportMessageRow> insertMessage(QString ticketId, QString body) override;
    QCoro::Task<SupportTicketRow> updateTicketStatus(QString ticketId, bool open) override;
    QCoro::Task<void> softDeleteTicket(QString ticketId) override;
    QCoro::Task<std::optional<SupportTicketRow>> createTicket(QString subject, SupportTicketType type, QString body) override;
    QCoro::Task<void> markTicketRead(QString ticketId) override;

private:
    // The id of the session's user; throws SupportAuthRequired without one.
    QString currentSupportUserId() const;
    // Throws AppError for anything but a JSON object, so callers can read fields straight away.
    static json::object requireObject(const json::value& reply);

    std::shared_ptr<BackendClient> client_;
    std::shared_ptr<Clock> clock_;
};

} // namespace tavelin
