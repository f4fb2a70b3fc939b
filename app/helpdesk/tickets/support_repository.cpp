/*
 * Wraps the remote data source so that callers get a Result instead of an exception. Each method
 * passes guarded() a lambda that awaits the remote call and converts its rows to the app's types.
 * If anything in that lambda throws, guarded() hands the exception to mapSupportFailure, which
 * logs it and picks the text for the user. The operation string of a method thus serves both as
 * the log prefix and as the default failure message.
 */
#include "app/helpdesk/tickets/support_repository.h"

#include "app/core/errors.h"
#include "app/core/message_key.h"
#include "platform/backend/backend_errors.h"

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("SupportRepository");

} // namespace

Failure mapSupportFailure(const AppLogger& logger, std::exception_ptr error, const QString& operation)
{
    // Logged first, because the Failure returned below no longer carries the details of the error.
    logger.logError(operation + QStringLiteral(": ") + describeException(error), kTag);
    try {
        // Thrown again only to sort it by type.
        std::rethrow_exception(error);
    } catch (const SupportAuthRequired&) {
        return Failure(QStringLiteral("You need to sign in to contact support"));
    } catch (const PostgrestError& refused) {
        // 42501 is PostgreSQL's code for insufficient privilege. A refusal with any other code
        // leaves this handler and ends in the operation's text below.
        if (refused.code() == u"42501") return Failure(messageKey(u"support_rule_violation"));
    } catch (...) {
        // Every other error reads as the operation's own text.
    }
    return Failure(operation);
}

namespace {

// Runs one data-source call; whatever it raises becomes the mapped failure.
template <class T, class Call>
QCoro::Task<Result<T>> guarded(std::shared_ptr<AppLogger> logger, QString operation, Call call)
{
    // The call is held by value in this frame, and must be: its lambda is a coroutine that reads
    // its captures from the closure, so the closure has to outlive every wait inside it.
    std::exception_ptr error;
    try {
        // A void call has no value to pass to success(), so it is awaited as a statement of its
        // own.
        if constexpr (std::is_void_v<T>) {
            co_await call();
            co_return Result<T>::success();
        } else {
            co_return Result<T>::success(co_await call());
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Reached only after an exception, since both branches of the try return; error is therefore
    // set here.
    co_return Result<T>::failure(mapSupportFailure(*logger, error, operation));
}

std::vector<SupportMessage> messagesOf(const std::vector<SupportMessageRow>& rows)
{
    std::vector<SupportMessage> messages;
    messages.reserve(rows.size());
    // Keeps the order of the rows, which fetchMessages asked for oldest first.
    for (const SupportMessageRow& row : rows) messages.push_back(SupportMessage::fromRow(row));
    return messages;
}

} // namespace

SupportRepositoryImpl::SupportRepositoryImpl(std::shared_ptr<SupportRemoteDataSource> remote, std::shared_ptr<AppLogger> logger)
    : remote_(std::move(remote)), logger_(std::move(logger))
{
}

QCoro::Task<Result<CreateSupportTicketResult>> SupportRepositoryImpl::openTicket(QString subject, SupportTicketType type, QString message)
{
    // The lambda captures the remote pointer and copies of the arguments, not this, so the call
    // can finish even if the repository is destroyed meanwhile. The methods below do the same.
    return guarded<CreateSupportTicketResult>(logger_, QStringLiteral("Failed to open ticket"),
        [remote = remote_, subject, type, message]() -> QCoro::Task<CreateSupportTicketResult> {
            const std::optional<SupportTicketRow> row = co_await remote->createTicket(subject, type, message);
            // A refusal is a successful Result with the status alreadyOpen, so it is not logged as
            // an error; callers have to check the status before they use the ticket.
            if (!row) co_return CreateSupportTicketResult{CreateSupportTicketStatus::alreadyOpen, std::nullopt};
            co_return CreateSupportTicketResult{CreateSupportTicketStatus::ok, SupportTicket::fromRow(*row)};
        });
}

QCoro::Task<Result<std::vector<SupportTicket>>> SupportRepositoryImpl::loadTickets()
{
    return guarded<std::vector<SupportTicket>>(logger_, QStringLiteral("Failed to load support tickets"),
        [remote = remote_]() -> QCoro::Task<std::vector<SupportTicket>> {
            // One row that cannot be read raises inside listTickets, so the user gets the failure
            // and not a shortened list.
            const std::vector<SupportTicketRow> rows = co_await remote->listTickets();
            std::vector<SupportTicket> tickets;
            tickets.reserve(rows.size());
            for (const SupportTicketRow& row : rows) tickets.push_back(SupportTicket::fromRow(row));
            co_return tickets;
        });
}

QCoro::Task<Result<SupportTicketDetail>> SupportRepositoryImpl::loadTicket(QString ticketId)
{
    return guarded<SupportTicketDetail>(logger_, QStringLiteral("Failed to load ticket"),
        [remote = remote_, ticketId]() -> QCoro::Task<SupportTicketDetail> {
            // The messages are asked for only once the ticket is known to be the user's.
            const SupportTicketRow ticket = co_await remote->fetchTicket(ticketId);
            // If this second request fails, the ticket already fetched is dropped and the whole
            // load fails.
            const std::vector<SupportMessageRow> rows = co_await remote->fetchMessages(ticketId);
            co_return SupportTicketDetail{SupportTicket::fromRow(ticket), messagesOf(rows)};
        });
}

QCoro::Task<Result<SupportMessage>> SupportRepositoryImpl::sendMessage(QString ticketId, QString message)
{
    return guarded<SupportMessage>(logger_, QStringLiteral("Failed to send message"),
        [remote = remote_, ticketId, message]() -> QCoro::Task<SupportMessage> {
            // The message handed back is built from the stored row, so its id and time are the
            // service's.
            const SupportMessageRow row = co_await remote->insertMessage(ticketId, message);
            co_return SupportMessage::fromRow(row);
        });
}

QCoro::Task<Result<SupportTicket>> SupportRepositoryImpl::setTicketOpen(QString ticketId, bool open)
{
    return guarded<SupportTicket>(logger_, QStringLiteral("Failed to update ticket"),
        [remote = remote_, ticketId, open]() -> QCoro::Task<SupportTicket> {
            // The ticket comes from the updated row, so callers can replace their copy with it.
            const SupportTicketRow row = co_await remote->updateTicketStatus(ticketId, open);
            co_return SupportTicket::fromRow(row);
        });
}

QCoro::Task<VoidResult> SupportRepositoryImpl::markTicketRead(QString ticketId)
{
    return guarded<void>(logger_, QStringLiteral("Failed to mark ticket read"),
        [remote = remote_, ticketId]() -> QCoro::Task<void> { co_await remote->markTicketRead(ticketId); });
}

QCoro::Task<VoidResult> SupportRepositoryImpl::deleteTicket(QString ticketId)
{
    // softDeleteTicket throws when no row was updated, so success here means that the ticket was
    // reached.
    return guarded<void>(logger_, QStringLiteral("Failed to delete ticket"),
        [remote = remote_, ticketId]() -> QCoro::Task<void> { co_await remote->softDeleteTicket(ticketId); });
}

} // namespace tavelin
