#include "tests/support/backend_standin/standin_support.h"

#include "tests/support/backend_standin/standin_wire.h"

#include <QUuid>

namespace tavelin::testing {
namespace {

const QString kTickets = QStringLiteral("support_tickets");
const QString kMessages = QStringLiteral("support_messages");
const QStringList kTicketTypes{QStringLiteral("bug"), QStringLiteral("complaint"), QStringLiteral("request"), QStringLiteral("review"),
    QStringLiteral("thanks")};
constexpr qsizetype kSubjectLimit = 120;
constexpr qsizetype kBodyLimit = 1000;

// Scans the tickets for the id and gives a copy of the first match. "deleted_at" plays no part, so
// a deleted ticket is still found.
std::optional<json::object> ticketById(const BackendStandin& standin, const QString& ticketId)
{
    for (const auto& row : standin.rows(kTickets)) {
        if (jsonTextMember(row.get_object(), "id") == ticketId) return row.get_object();
    }
    return std::nullopt;
}

json::string stamp(const BackendStandin& standin) { return toJsonString(standin.now().toIso8601()); }

// Measures the trimmed text but leaves the caller's text as it is. With a limit of 120, a subject
// of 120 letters with a space at each end passes, 121 letters fail, and so does text made of white
// space alone. The size counts UTF-16 units, so a character outside the basic plane takes two.
bool fitsCheck(const QString& text, qsizetype limit)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && trimmed.size() <= limit;
}

StandinReply notSignedIn() { return StandinReply::error(401, QStringLiteral("42501"), QStringLiteral("permission denied: not signed in")); }

std::map<QString, StandinColumn> ticketColumns()
{
    const StandinColumn text{StandinColumnKind::text, false};
    const StandinColumn time{StandinColumnKind::timestamp, false};
    // The columns of this kind are the ones a new ticket starts with as null.
    const StandinColumn optionalTime{StandinColumnKind::timestamp, true};
    return {{QStringLiteral("id"), text}, {QStringLiteral("user_id"), text}, {QStringLiteral("subject"), text}, {QStringLiteral("type"), text},
        {QStringLiteral("status"), text}, {QStringLiteral("created_at"), time}, {QStringLiteral("updated_at"), time},
        {QStringLiteral("closed_at"), optionalTime}, {QStringLiteral("last_admin_message_at"), optionalTime},
        {QStringLiteral("last_read_at"), optionalTime}, {QStringLiteral("deleted_at"), optionalTime}};
}

void defineTicketTable(BackendStandin& standin)
{
    StandinTable tickets;
    tickets.ownerColumn = QStringLiteral("user_id");
    tickets.insertTimestamps = {QStringLiteral("created_at")};
    tickets.updateTimestamps = {QStringLiteral("updated_at")};
    tickets.userInserts = false;
    // "closed_at" is not in this list because beforeStore derives it from the status.
    tickets.userUpdatableColumns = QStringList{QStringLiteral("status"), QStringLiteral("deleted_at")};
    tickets.columns = ticketColumns();
    // The status is an enumeration of the service.
    tickets.canWrite = [](const json::object& row, const std::optional<QString>&) {
        const QString status = jsonTextMember(row, "status");
        return status == u"open" || status == u"closed";
    };
    BackendStandin* service = &standin;
    tickets.beforeStore = [service](json::object& row, const json::object* old) {
        // Only a change of status may touch "closed_at". Saving "closed" over "closed" keeps the
        // first closing time, and without an old row there is no change to judge.
        if (!old || jsonTextMember(*old, "status") == jsonTextMember(row, "status")) return;
        if (jsonTextMember(row, "status") == u"closed") {
            row["closed_at"] = stamp(*service);
        } else {
            // Reopening clears the time, so an open ticket does not carry the date of an earlier
            // closing.
            row["closed_at"] = nullptr;
        }
    };
    standin.defineTable(kTickets, tickets);
}

void defineMessageTable(BackendStandin& standin)
{
    const StandinColumn text{StandinColumnKind::text, false};
    StandinTable messages;
    messages.insertTimestamps = {QStringLiteral("created_at")};
    // They go with their ticket when its user's account is deleted.
    messages.ownedThrough = std::pair{QStringLiteral("ticket_id"), kTickets};
    messages.columns = {{QStringLiteral("id"), text}, {QStringLiteral("ticket_id"), text}, {QStringLiteral("sender_type"), text},
        {QStringLiteral("body"), text}, {QStringLiteral("created_at"), StandinColumn{StandinColumnKind::timestamp, false}}};
    BackendStandin* service = &standin;
    // A message belongs to whoever owns its ticket, deleted or not.
    messages.canRead = [service](const json::object& row, const std::optional<QString>& userId) {
        const auto ticket = ticketById(*service, jsonTextMember(row, "ticket_id"));
        // The user and the ticket are tested before either is dereferenced, so a call without a
        // session, or a message whose ticket is gone, is simply refused.
        return userId && ticket && jsonTextMember(*ticket, "user_id") == *userId;
    };
    messages.canWrite = [](const json::object& row, const std::optional<QString>&) { return jsonTextMember(row, "sender_type") == u"user"; };
    // The ticket takes over the message's own "created_at" rather than a second clock reading, so
    // both rows show the same instant. at() throws when the member is missing, so the insert
    // timestamp must already be in the row when this runs.
    messages.beforeStore = [service](json::object& row, const json::object*) {
        auto ticket = ticketById(*service, jsonTextMember(row, "ticket_id"));
        if (!ticket) return;
        (*ticket)["updated_at"] = row.at("created_at");
        service->putRow(kTickets, *ticket);
    };
    standin.defineTable(kMessages, messages);
}

// The checks run in a fixed order: session, type, lengths, then the open ticket. The first that
// fails decides the answer, so an unknown type with a blank subject gives "22P02", not "23514".
// Nothing is stored until all have passed.
void defineCreateTicket(BackendStandin& standin)
{
    BackendStandin* service = &standin;
    standin.onProcedure(QStringLiteral("create_support_ticket"), [service](const StandinCall& call) {
        if (!call.userId) return notSignedIn();
        const json::object& p = call.body.as_object();
        const QString subject = jsonTextMember(p, "p_subject");
        const QString type = jsonTextMember(p, "p_type");
        const QString body = jsonTextMember(p, "p_body");
        // The match is exact and case-sensitive: "bug" is accepted, "Bug" is not.
        if (!kTicketTypes.contains(type)) {
            return StandinReply::error(400, QStringLiteral("22P02"), QStringLiteral("invalid input value for enum support_ticket_type: \"") + type + u'"');
        }
        if (!fitsCheck(subject, kSubjectLimit) || !fitsCheck(body, kBodyLimit)) {
            return StandinReply::error(400, QStringLiteral("23514"), QStringLiteral("new row violates check constraint"));
        }
        // A ticket blocks a new one only if it is the caller's, open and not deleted. Someone
        // whose open ticket was deleted can therefore create another, although the old row still
        // says "open".
        for (const auto& value : service->rows(kTickets)) {
            const json::object& row = value.get_object();
            const bool mine = jsonTextMember(row, "user_id") == *call.userId;
            if (mine && jsonTextMember(row, "status") == u"open" && row.at("deleted_at").is_null()) {
                return StandinReply::json(json::object{{"status", "already_open"}});
            }
        }
        // One reading serves the ticket and its first message, so "created_at" and "updated_at"
        // start out equal to the message's time.
        const json::string now = stamp(*service);
        json::object ticket{{"id", toJsonString(QUuid::createUuid().toString(QUuid::WithoutBraces))}, {"user_id", toJsonString(*call.userId)},
            {"subject", toJsonString(subject)}, {"type", toJsonString(type)}, {"status", "open"}, {"created_at", now}, {"updated_at", now},
            {"closed_at", nullptr}, {"last_admin_message_at", nullptr}, {"last_read_at", nullptr}, {"deleted_at", nullptr}};
        service->putRow(kTickets, ticket);
        service->putRow(kMessages, json::object{{"id", toJsonString(QUuid::createUuid().toString(QUuid::WithoutBraces))}, {"ticket_id", ticket.at("id")},
            {"sender_type", "user"}, {"body", toJsonString(body)}, {"created_at", now}});
        return StandinReply::json(json::object{{"status", "ok"}, {"ticket", ticket}});
    });
}

void defineMarkRead(BackendStandin& standin)
{
    BackendStandin* service = &standin;
    standin.onProcedure(QStringLiteral("mark_support_ticket_read"), [service](const StandinCall& call) {
        if (!call.userId) return notSignedIn();
        auto ticket = ticketById(*service, jsonTextMember(call.body.as_object(), "p_ticket_id"));
        // An unknown id and another user's ticket get the same answer, so the reply does not
        // reveal whether the ticket exists.
        if (!ticket || jsonTextMember(*ticket, "user_id") != *call.userId) {
            return StandinReply::error(403, QStringLiteral("42501"), QStringLiteral("permission denied for ticket"));
        }
        // Reading is no change of the ticket: "updated_at" stays.
        (*ticket)["last_read_at"] = stamp(*service);
        service->putRow(kTickets, *ticket);
        return StandinReply::json(nullptr);
    });
}

} // namespace

void defineSupportService(BackendStandin& standin)
{
    defineTicketTable(standin);
    defineMessageTable(standin);
    defineCreateTicket(standin);
    defineMarkRead(standin);
}

// Stores the message, then the ticket's new times. The status is left alone, so a reply to a
// closed ticket does not reopen it.
bool postSupportAdminReply(BackendStandin& standin, const QString& ticketId, const QString& body)
{
    auto ticket = ticketById(standin, ticketId);
    // Checked before anything is written, so a failed call leaves no message without a ticket.
    if (!ticket) return false;
    const json::string now = stamp(standin);
    standin.putRow(kMessages, json::object{{"id", toJsonString(QUuid::createUuid().toString(QUuid::WithoutBraces))}, {"ticket_id", toJsonString(ticketId)},
        {"sender_type", "admin"}, {"body", toJsonString(body)}, {"created_at", now}});
    (*ticket)["last_admin_message_at"] = now;
    (*ticket)["updated_at"] = now;
    standin.putRow(kTickets, *ticket);
    return true;
}

} // namespace tavelin::testing
