#pragma once

#include "app/core/instant.h"
#include "app/core/json.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tavelin {

// Each member is stored as its name; a stored text that names no member reads
// as the default (request, open, admin).
enum class SupportTicketType { bug, complaint, request, review, thanks };
enum class SupportTicketStatus { open, closed };
enum class SupportSenderType { user, admin };
enum class CreateSupportTicketStatus { ok, alreadyOpen };

// In the order the new-ticket form offers them.
inline constexpr std::array<SupportTicketType, 5> kSupportTicketTypes{SupportTicketType::bug, SupportTicketType::complaint,
    SupportTicketType::request, SupportTicketType::review, SupportTicketType::thanks};

QString wireValue(SupportTicketType type);
QString wireValue(SupportTicketStatus status);
QString wireValue(SupportSenderType sender);
// The message key of the type's label ("support_type_bug" …).
QString labelKey(SupportTicketType type);
// Whole-text, case-sensitive matches; the default for anything else.
SupportTicketType supportTicketTypeFrom(const QString& text);
SupportTicketStatus supportTicketStatusFrom(const QString& text);
SupportSenderType supportSenderTypeFrom(const QString& text);

// A ticket as the service sends it. Reading is strict: a required text that
// is missing, null or of another kind, or a time that does not parse, throws
// AppError; optional times may be absent or null. Times are held in UTC.
struct SupportTicketRow {
    QString id;
    QString subject;
    QString type;
    QString status;
    Instant createdAt;
    Instant updatedAt;
    std::optional<Instant> closedAt;
    std::optional<Instant> lastAdminMessageAt;
    std::optional<Instant> lastReadAt;

    static SupportTicketRow fromJson(const json::object& object);
};

struct SupportMessageRow {
    QString id;
    QString ticketId;
    QString senderType;
    QString body;
    Instant createdAt;

    static SupportMessageRow fromJson(const json::object& object);
};

// Reads a reply that must be a list of rows; one bad row fails the whole list.
template <class Row>
std::vector<Row> readSupportRows(const json::value& reply);

struct SupportTicket {
    QString id;
    QString subject;
    SupportTicketType type = SupportTicketType::request;
    SupportTicketStatus status = SupportTicketStatus::open;
    Instant createdAt;
    Instant updatedAt;
    std::optional<Instant> closedAt;
    std::optional<Instant> lastAdminMessageAt;
    std::optional<Instant> lastReadAt;

    static SupportTicket fromRow(const SupportTicketRow& row);

    bool isOpen() const { return status == SupportTicketStatus::open; }
    // A reply of the support team later than the user's last read.
    bool isUnread() const { return lastAdminMessageAt && (!lastReadAt || lastAdminMessageAt->isAfter(*lastReadAt)); }
    SupportTicket withLastReadAt(std::optional<Instant> at) const;

    bool operator==(const SupportTicket& other) const = default;
};

struct SupportMessage {
    QString id;
    QString ticketId;
    SupportSenderType senderType = SupportSenderType::admin;
    QString body;
    Instant createdAt;

    static SupportMessage fromRow(const SupportMessageRow& row);

    bool isFromUser() const { return senderType == SupportSenderType::user; }
    bool operator==(const SupportMessage& other) const = default;
};

struct SupportTicketDetail {
    SupportTicket ticket;
    std::vector<SupportMessage> messages; // oldest first, as the service ordered them
    bool operator==(const SupportTicketDetail& other) const = default;
};

struct CreateSupportTicketResult {
    CreateSupportTicketStatus status = CreateSupportTicketStatus::ok;
    std::optional<SupportTicket> ticket; // only with ok
    bool operator==(const CreateSupportTicketResult& other) const = default;
};

// Raised before any request when nobody is signed in.
class SupportAuthRequired : public std::exception {
public:
    const char* what() const noexcept override { return "SupportAuthRequired"; }
};

} // namespace tavelin
