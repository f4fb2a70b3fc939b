#pragma once

#include "app/core/app_logger.h"
#include "app/core/result.h"
#include "app/helpdesk/tickets/support_remote_data_source.h"

#include <exception>
#include <memory>

namespace tavelin {

// The support data as results: every error becomes a failure, none is raised.
class SupportRepository {
public:
    virtual ~SupportRepository() = default;
    virtual QCoro::Task<Result<CreateSupportTicketResult>> openTicket(QString subject, SupportTicketType type, QString message) = 0;
    virtual QCoro::Task<Result<std::vector<SupportTicket>>> loadTickets() = 0;
    virtual QCoro::Task<Result<SupportTicketDetail>> loadTicket(QString ticketId) = 0;
    virtual QCoro::Task<Result<SupportMessage>> sendMessage(QString ticketId, QString message) = 0;
    virtual QCoro::Task<Result<SupportTicket>> setTicketOpen(QString ticketId, bool open) = 0;
    virtual QCoro::Task<VoidResult> markTicketRead(QString ticketId) = 0;
    virtual QCoro::Task<VoidResult> deleteTicket(QString ticketId) = 0;
};

// The failure text of an error raised inside the operation: the sign-in
// notice, the rule-refusal key for SQL state "42501", else the operation's
// own text. The error is logged with the operation.
Failure mapSupportFailure(const AppLogger& logger, std::exception_ptr error, const QString& operation);

class SupportRepositoryImpl : public SupportRepository {
public:
    SupportRepositoryImpl(std::shared_ptr<SupportRemoteDataSource> remote, std::shared_ptr<AppLogger> logger);

    QCoro::Task<Result<CreateSupportTicketResult>> openTicket(QString subject, SupportTicketType type, QString message) override;
    QCoro::Task<Result<std::vector<SupportTicket>>> loadTickets() override;
    QCoro::Task<Result<SupportTicketDetail>> loadTicket(QString ticketId) override;
    QCoro::Task<Result<SupportMessage>> sendMessage(QString ticketId, QString message) override;
    QCoro::Task<Result<SupportTicket>> setTicketOpen(QString ticketId, bool open) override;
    QCoro::Task<VoidResult> markTicketRead(QString ticketId) override;
    QCoro::Task<VoidResult> deleteTicket(QString ticketId) override;

private:
    std::shared_ptr<SupportRemoteDataSource> remote_;
    std::shared_ptr<AppLogger> logger_;
};

} // namespace tavelin
