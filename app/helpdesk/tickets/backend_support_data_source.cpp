/*
 * Carries out each support operation as requests to the backend and turns the JSON replies into
 * rows. Most methods build a TableQuery, await it and hand the reply to the row readers; creating
 * a ticket and marking one read call a stored procedure instead. Queries on the ticket table are
 * filtered by the session's user, who is looked up before anything is sent. Whatever is thrown on
 * the way, by the client, a check here or a row reader, reaches the caller when it awaits the
 * task.
 */
#include "app/helpdesk/tickets/backend_support_data_source.h"

#include "app/core/errors.h"

namespace tavelin {
namespace {

const QString kTickets = QStringLiteral("support_tickets");
const QString kMessages = QStringLiteral("support_messages");

} // namespace

BackendSupportDataSource::BackendSupportDataSource(std::shared_ptr<BackendClient> client, std::shared_ptr<Clock> clock)
    : client_(std::move(client)), clock_(std::move(clock))
{
}

QString BackendSupportDataSource::currentSupportUserId() const
{
    const std::optional<BackendUser> user = client_->currentUser();
    // An empty id counts as signed out too, or it would end up as the value of the user_id filter.
    if (!user || user->id.isEmpty()) throw SupportAuthRequired();
    return user->id;
}

json::object BackendSupportDataSource::requireObject(const json::value& reply)
{
    // For replies that must be one object: a single() query or a procedure's answer. The object is
    // copied out, so it does not depend on the reply's lifetime.
    if (!reply.is_object()) throw AppError(QStringLiteral("The reply is not a row"));
    return reply.get_object();
}

QCoro::Task<std::vector<SupportTicketRow>> BackendSupportDataSource::listTickets()
{
    const QString userId = currentSupportUserId();
    // Every query is built before the wait: GCC destroys a temporary inside
    // a co_await expression too early.
    TableQuery query = client_->from(kTickets);
    // The chain changes query itself: its result is dropped and execute() runs on the variable.
    // The false asks for descending order, newest change first.
    query.select().eq(QStringLiteral("user_id"), userId).isNull(QStringLiteral("deleted_at")).order(QStringLiteral("updated_at"), false);
    const json::value reply = co_await query.execute();
    co_return readSupportRows<SupportTicketRow>(reply);
}

QCoro::Task<SupportTicketRow> BackendSupportDataSource::fetchTicket(QString ticketId)
{
    const QString userId = currentSupportUserId();
    TableQuery query = client_->from(kTickets);
    // single() asks for one row instead of a list, which is what requireObject expects. A deleted
    // ticket, another user's ticket and an unknown id all fail the same way.
    query.select().eq(QStringLiteral("id"), ticketId).eq(QStringLiteral("user_id"), userId).isNull(QStringLiteral("deleted_at")).single();
    const json::value reply = co_await query.execute();
    co_return SupportTicketRow::fromJson(requireObject(reply));
}

QCoro::Task<std::vector<SupportMessageRow>> BackendSupportDataSource::fetchMessages(QString ticketId)
{
    TableQuery query = client_->from(kMessages);
    // Filters by ticket alone and does not look up the user; the repository's loadTicket awaits
    // fetchTicket first for that. The true asks for ascending order, oldest first.
    query.select().eq(QStringLiteral("ticket_id"), ticketId).order(QStringLiteral("created_at"), true);
    const json::value reply = co_await query.execute();
    co_return readSupportRows<SupportMessageRow>(reply);
}

QCoro::Task<SupportMessageRow> BackendSupportDataSource::insertMessage(QString ticketId, QString body)
{
    // The sender is fixed to "user". No id or time is sent, yet SupportMessageRow::fromJson
    // requires both, so they have to come back in the returned row.
    const json::object row{{"ticket_id", toJsonString(ticketId)}, {"sender_type", toJsonString(wireValue(SupportSenderType::user))},
        {"body", toJsonString(body)}};
    TableQuery query = client_->from(kMessages);
    query.insert(row).returning().single();
    const json::value reply = co_await query.execute();
    co_return SupportMessageRow::fromJson(requireObject(reply));
}

QCoro::Task<SupportTicketRow> BackendSupportDataSource::updateTicketStatus(QString ticketId, bool open)
{
    const QString userId = currentSupportUserId();
    const SupportTicketStatus status = open ? SupportTicketStatus::open : SupportTicketStatus::closed;
    TableQuery query = client_->from(kTickets);
    // Only the status is sent; the other fields of the result, closed_at among them, are read from
    // the row that comes back.
    query.update(json::object{{"status", toJsonString(wireValue(status))}})
        .eq(QStringLiteral("id"), ticketId)
        .eq(QStringLiteral("user_id"), userId)
        .returning()
        .single();
    const json::value reply = co_await query.execute();
    co_return SupportTicketRow::fromJson(requireObject(reply));
}

QCoro::Task<void> BackendSupportDataSource::softDeleteTicket(QString ticketId)
{
    const QString userId = currentSupportUserId();
    // The row comes back so that an update that reached nothing (a stale id,
    // a refusing rule) is not taken for a deletion.
    TableQuery query = client_->from(kTickets);
    // Setting deleted_at is the whole deletion: listTickets and fetchTicket ask for rows where it
    // is null, so the ticket drops out of both while its row stays.
    query.update(json::object{{"deleted_at", toJsonString(clock_->now().toUtc().toIso8601())}})
        .eq(QStringLiteral("id"), ticketId)
        .eq(QStringLiteral("user_id"), userId)
        .select(QStringLiteral("id"))
        .returning();
    const json::value reply = co_await query.execute();
    // Without single() the reply is a list: one updated row gives one element, no match gives []
    // and throws.
    if (!reply.is_array() || reply.get_array().empty()) throw AppError(QStringLiteral("No ticket with this id was deleted"));
}

QCoro::Task<std::optional<SupportTicketRow>> BackendSupportDataSource::createTicket(QString subject, SupportTicketType type, QString body)
{
    json::object params{{"p_subject", toJsonString(subject)}, {"p_type", toJsonString(wireValue(type))}, {"p_body", toJsonString(body)}};
    const json::value reply = co_await client_->rpc(QStringLiteral("create_support_ticket"), std::move(params));
    const json::object answer = requireObject(reply);
    const std::optional<QString> status = optionalJsonText(answer, "status");
    // A status other than "ok", or none at all, yields no ticket, which the repository reports as
    // alreadyOpen.
    if (status != QStringLiteral("ok")) co_return std::nullopt;
    const json::value* ticket = answer.if_contains("ticket");
    // An "ok" without a ticket is a broken reply and has to throw, because an empty result already
    // means that the service refused.
    if (!ticket || !ticket->is_object()) throw AppError(QStringLiteral("The new ticket is missing from the reply"));
    co_return SupportTicketRow::fromJson(ticket->get_object());
}

QCoro::Task<void> BackendSupportDataSource::markTicketRead(QString ticketId)
{
    json::object params{{"p_ticket_id", toJsonString(ticketId)}};
    // The procedure's reply is dropped; only a raised error tells the caller that it failed.
    co_await client_->rpc(QStringLiteral("mark_support_ticket_read"), std::move(params));
}

} // namespace tavelin
