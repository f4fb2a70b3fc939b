/*
 * Checks how rows from the support service become tickets and messages, and when a ticket counts
 * as unread. Two helpers give a valid ticket and a valid message as JSON, and a test changes one
 * part of a copy to see what the reader does. Missing or mistyped fields throw an AppError, while
 * an unknown type, status or sender falls back to a default. The unread rule is tested on tickets
 * built directly, without JSON.
 */
#include "app/helpdesk/tickets/support_records.h"

#include "app/core/errors.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// The baseline row reads without error and mixes the forms a time can take: Z, a +00:00 offset
// with six decimals, and +02:00. closed_at is null and last_read_at is left out, so both ways of
// having no time are covered.
json::object ticketJson()
{
    return json::object{{"id", "t-1"}, {"subject", "Picture freezes"}, {"type", "bug"}, {"status", "open"},
        {"created_at", "2026-03-01T10:00:00Z"}, {"updated_at", "2026-03-01T10:05:00.123456+00:00"}, {"closed_at", nullptr},
        {"last_admin_message_at", "2026-03-01T11:00:00+02:00"}};
}

json::object messageJson()
{
    return json::object{{"id", "m-1"}, {"ticket_id", "t-1"}, {"sender_type", "user"}, {"body", "<b>hi</b>"}, {"created_at", "2026-03-01T10:00:00Z"}};
}

// The dereference needs an hour and minute that exist; all times here fall on 1 March 2026.
Instant utc(int hour, int minute = 0)
{
    return *Instant::fromUtcFields(2026, 3, 1, hour, minute);
}

TEST(SupportRowsTest, ReadsTimesAsUtcWhateverOffsetTheyCarry)
{
    const SupportTicket ticket = SupportTicket::fromRow(SupportTicketRow::fromJson(ticketJson()));
    EXPECT_EQ(ticket.createdAt, utc(10));
    // All six decimals must survive: rounding to milliseconds would give 123000 instead of 123456
    // microseconds.
    EXPECT_EQ(ticket.updatedAt, utc(10, 5).addMicroseconds(123456));
    ASSERT_TRUE(ticket.lastAdminMessageAt);
    EXPECT_EQ(*ticket.lastAdminMessageAt, utc(9)) << "+02:00 is two hours ahead of UTC";
    EXPECT_FALSE(ticket.closedAt);
    EXPECT_FALSE(ticket.lastReadAt) << "an absent optional time gives none";
    EXPECT_EQ(ticket.type, SupportTicketType::bug);

    // A text without an offset is local time, held as the same moment in UTC.
    json::object local = ticketJson();
    local["created_at"] = "2026-03-01T10:00:00";
    const SupportTicketRow row = SupportTicketRow::fromJson(local);
    // Qt works out the expected moment in the zone of the machine, so the check holds wherever the
    // test runs.
    const QDateTime expected(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime);
    EXPECT_TRUE(row.createdAt.isUtc());
    EXPECT_EQ(row.createdAt.millisecondsSinceEpoch(), expected.toMSecsSinceEpoch());
}

TEST(SupportRowsTest, AMissingOrMistypedFieldFailsTheRead)
{
    struct Case {
        const char* key;
        json::value value; // null with remove=true: the key is dropped
        bool remove;
    };
    // Optional times may be null or absent, but a value that is there must be a readable text: the
    // number 1700000000 fails just as "not a time" does. For id, both a dropped key and a null
    // fail.
    const std::vector<Case> ticketCases{
        {"id", nullptr, true},
        {"id", nullptr, false},
        {"subject", 5, false},
        {"type", nullptr, true},
        {"status", json::array{}, false},
        {"created_at", "yesterday", false},
        {"updated_at", nullptr, true},
        {"closed_at", 1700000000, false},
        {"last_read_at", "not a time", false},
    };
    for (const Case& c : ticketCases) {
        // Each case starts from a fresh valid row, so the field under test is the only thing that
        // can make the read throw.
        json::object object = ticketJson();
        if (c.remove) {
            object.erase(c.key);
        } else {
            object[c.key] = c.value;
        }
        EXPECT_THROW(SupportTicketRow::fromJson(object), AppError) << c.key;
    }
    for (const char* key : {"id", "ticket_id", "sender_type", "body", "created_at"}) {
        json::object object = messageJson();
        // true stands for a value of the wrong type, as these five fields are all read as texts.
        object[key] = true;
        EXPECT_THROW(SupportMessageRow::fromJson(object), AppError) << key;
    }

    // One bad row fails the whole list: no partial list.
    json::object bad = ticketJson();
    bad.erase("subject");
    EXPECT_THROW(readSupportRows<SupportTicketRow>(json::array{ticketJson(), bad}), AppError);
    // An object where the list should be throws as well; it is not read as an empty list.
    EXPECT_THROW(readSupportRows<SupportTicketRow>(json::object{}), AppError);
    EXPECT_EQ(readSupportRows<SupportMessageRow>(json::array{messageJson(), messageJson()}).size(), 2u);
}

TEST(SupportRowsTest, UnknownStoredTextsReadAsTheDefaults)
{
    json::object object = ticketJson();
    object["type"] = "Bug"; // the match is case-sensitive
    object["status"] = "pending";
    const SupportTicket ticket = SupportTicket::fromRow(SupportTicketRow::fromJson(object));
    EXPECT_EQ(ticket.type, SupportTicketType::request);
    EXPECT_EQ(ticket.status, SupportTicketStatus::open);

    json::object message = messageJson();
    message["sender_type"] = "system";
    EXPECT_EQ(SupportMessage::fromRow(SupportMessageRow::fromJson(message)).senderType, SupportSenderType::admin);

    // Each type must survive the trip to its wire text and back. The label key is built from the
    // same text, so changing a wire text also changes the translation key it needs.
    for (SupportTicketType type : kSupportTicketTypes) {
        EXPECT_EQ(supportTicketTypeFrom(wireValue(type)), type);
        EXPECT_EQ(labelKey(type), QStringLiteral("support_type_") + wireValue(type));
    }
}

TEST(SupportRowsTest, UnreadOnlyWhenTheLastReplyIsLaterThanTheLastRead)
{
    struct Case {
        std::optional<Instant> reply;
        std::optional<Instant> read;
        bool unread;
    };
    // The comparison is strict and works to the microsecond: a reply at 09:00 read at 09:00 is
    // read, while one that came a microsecond later is unread. Without a reply nothing is unread,
    // whatever the read time.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, false},
        {std::nullopt, utc(9), false},
        {utc(9), std::nullopt, true},
        {utc(9), utc(9), false},
        {utc(9), utc(8), true},
        {utc(9), utc(10), false},
        {utc(9).addMicroseconds(1), utc(9), true},
    };
    for (const Case& c : cases) {
        SupportTicket ticket;
        ticket.lastAdminMessageAt = c.reply;
        ticket.lastReadAt = c.read;
        EXPECT_EQ(ticket.isUnread(), c.unread);
    }
    SupportTicket closed;
    closed.status = SupportTicketStatus::closed;
    closed.lastAdminMessageAt = utc(9);
    EXPECT_TRUE(closed.isUnread()) << "a closed ticket's reply is unread too";
    EXPECT_FALSE(closed.withLastReadAt(utc(9)).isUnread());
    // Passing std::nullopt clears the read time instead of leaving it as it was, and the other
    // fields come through both copies unchanged.
    EXPECT_EQ(closed.withLastReadAt(utc(9)).withLastReadAt(std::nullopt), closed);
}

} // namespace
} // namespace tavelin
