/*
 * Translates support data between the service's JSON, plain rows and the types the app works with.
 * Reading takes two steps: fromJson checks that fields are present and well formed and throws
 * AppError if not, then fromRow turns the stored words into enums and falls back to a default for
 * unknown ones. A malformed reply therefore fails, while a new word from the service does not. The
 * wireValue functions hold the spelling for both directions, as the readers compare against them.
 */
#include "app/helpdesk/tickets/support_records.h"

#include "app/core/errors.h"
#include "app/core/message_key.h"

namespace tavelin {
namespace {

template <class Enum, std::size_t N>
Enum fromWire(const QString& text, const std::array<Enum, N>& members, Enum fallback)
{
    // Compares with what wireValue writes, so reading and writing cannot drift apart. "closed"
    // finds its member; "Closed" or "closed " matches none and gives the fallback.
    for (Enum member : members) {
        if (wireValue(member) == text) return member;
    }
    return fallback;
}

Instant requireInstant(const json::object& object, std::string_view key)
{
    const QString text = requireJsonText(object, key);
    const std::optional<Instant> at = Instant::parseIso8601(text);
    // A string_view need not end in a null character, so the key's length is passed along.
    if (!at) throw AppError(QStringLiteral("Invalid date-time in \"") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + u'"');
    // A text without an offset is local time; the instant is the same in UTC.
    return at->toUtc();
}

std::optional<Instant> optionalInstant(const json::object& object, std::string_view key)
{
    // Only an absent or null time is let through as empty; one that is there but does not parse
    // still throws in requireInstant.
    if (!optionalJsonText(object, key)) return std::nullopt;
    return requireInstant(object, key);
}

} // namespace

QString wireValue(SupportTicketType type)
{
    // With no default case, compilers can warn when a new type is missing here. The return after
    // the switch serves values outside the enum.
    switch (type) {
    case SupportTicketType::bug: return QStringLiteral("bug");
    case SupportTicketType::complaint: return QStringLiteral("complaint");
    case SupportTicketType::request: return QStringLiteral("request");
    case SupportTicketType::review: return QStringLiteral("review");
    case SupportTicketType::thanks: return QStringLiteral("thanks");
    }
    return QStringLiteral("request");
}

QString wireValue(SupportTicketStatus status) { return status == SupportTicketStatus::closed ? QStringLiteral("closed") : QStringLiteral("open"); }

QString wireValue(SupportSenderType sender) { return sender == SupportSenderType::user ? QStringLiteral("user") : QStringLiteral("admin"); }

QString labelKey(SupportTicketType type)
{
    switch (type) {
    case SupportTicketType::bug: return messageKey(u"support_type_bug");
    case SupportTicketType::complaint: return messageKey(u"support_type_complaint");
    case SupportTicketType::request: return messageKey(u"support_type_request");
    case SupportTicketType::review: return messageKey(u"support_type_review");
    case SupportTicketType::thanks: return messageKey(u"support_type_thanks");
    }
    return messageKey(u"support_type_request");
}

// The search covers kSupportTicketTypes, so a type left out of that array would always read back
// as request.
SupportTicketType supportTicketTypeFrom(const QString& text) { return fromWire(text, kSupportTicketTypes, SupportTicketType::request); }

SupportTicketStatus supportTicketStatusFrom(const QString& text)
{
    return fromWire(text, std::array{SupportTicketStatus::open, SupportTicketStatus::closed}, SupportTicketStatus::open);
}

SupportSenderType supportSenderTypeFrom(const QString& text)
{
    // An unknown sender counts as admin, so isFromUser() is false and the message is not taken for
    // the user's own.
    return fromWire(text, std::array{SupportSenderType::user, SupportSenderType::admin}, SupportSenderType::admin);
}

SupportTicketRow SupportTicketRow::fromJson(const json::object& object)
{
    // Filled by position: the order must follow the struct's fields. The first four are all
    // QString, so swapping two would still compile. Type and status stay raw text until
    // SupportTicket::fromRow.
    return SupportTicketRow{requireJsonText(object, "id"), requireJsonText(object, "subject"), requireJsonText(object, "type"),
        requireJsonText(object, "status"), requireInstant(object, "created_at"), requireInstant(object, "updated_at"),
        optionalInstant(object, "closed_at"), optionalInstant(object, "last_admin_message_at"), optionalInstant(object, "last_read_at")};
}

SupportMessageRow SupportMessageRow::fromJson(const json::object& object)
{
    return SupportMessageRow{requireJsonText(object, "id"), requireJsonText(object, "ticket_id"), requireJsonText(object, "sender_type"),
        requireJsonText(object, "body"), requireInstant(object, "created_at")};
}

template <class Row>
std::vector<Row> readSupportRows(const json::value& reply)
{
    // An empty list is a valid reply and gives an empty vector; an object or null in its place
    // throws.
    if (!reply.is_array()) throw AppError(QStringLiteral("The reply is not a list of rows"));
    std::vector<Row> rows;
    rows.reserve(reply.get_array().size());
    for (const auto& element : reply.get_array()) {
        if (!element.is_object()) throw AppError(QStringLiteral("A row is not an object"));
        rows.push_back(Row::fromJson(element.get_object()));
    }
    return rows;
}

// The template's body is in this .cpp, so other files can link only against the row types
// instantiated here. A new row type needs its own line.
template std::vector<SupportTicketRow> readSupportRows<SupportTicketRow>(const json::value&);
template std::vector<SupportMessageRow> readSupportRows<SupportMessageRow>(const json::value&);

SupportTicket SupportTicket::fromRow(const SupportTicketRow& row)
{
    return SupportTicket{row.id, row.subject, supportTicketTypeFrom(row.type), supportTicketStatusFrom(row.status), row.createdAt, row.updatedAt,
        row.closedAt, row.lastAdminMessageAt, row.lastReadAt};
}

SupportTicket SupportTicket::withLastReadAt(std::optional<Instant> at) const
{
    SupportTicket copy = *this;
    // Changes the copy alone. With the last admin message at 10:05, a read time of 10:00 leaves
    // the ticket unread; 10:05 makes it read, as isUnread() wants a strictly later message. An
    // empty time makes any ticket with an admin message unread.
    copy.lastReadAt = at;
    return copy;
}

SupportMessage SupportMessage::fromRow(const SupportMessageRow& row)
{
    return SupportMessage{row.id, row.ticketId, supportSenderTypeFrom(row.senderType), row.body, row.createdAt};
}

} // namespace tavelin
