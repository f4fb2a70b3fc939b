#include "app/helpdesk/tickets/support_use_cases.h"

#include "tests/helpdesk/support_world.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::runTask;

// The error of calls that need the user's id for their filter; it is raised on the client, before
// a request.
const QString kSignIn = QStringLiteral("You need to sign in to contact support");
// The error that comes back when a request went out and the service's own rules turned it down.
const QString kRefused = QStringLiteral("support_rule_violation");

// The use cases over the repository, the real client and the service
// stand-in: what a screen of the program gets.
class SupportServiceTest : public SupportWorld {
protected:
    // The base runs first, because the repository and logger handed to each use case come from it.
    void SetUp() override
    {
        SupportWorld::SetUp();
        open = std::make_unique<OpenSupportTicket>(repository, logger);
        list = std::make_unique<LoadSupportTickets>(repository, logger);
        load = std::make_unique<LoadSupportTicket>(repository, logger);
        send = std::make_unique<SendSupportMessage>(repository, logger);
        setOpen = std::make_unique<SetSupportTicketOpen>(repository, logger);
        markRead = std::make_unique<MarkSupportTicketRead>(repository, logger);
        remove = std::make_unique<DeleteSupportTicket>(repository, logger);
    }

    // Opens a ticket that is expected to be accepted, so the user must have no open one at that
    // moment. The checks are EXPECTs because GoogleTest's ASSERT macros cannot be used in a
    // function that returns a value.
    SupportTicket openTicket(const QString& subject, SupportTicketType type = SupportTicketType::bug)
    {
        const auto result = runTask(open->call(OpenSupportTicketParams{subject, type, QStringLiteral("It stops after a minute.")}));
        EXPECT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
        EXPECT_EQ(result.value()->status, CreateSupportTicketStatus::ok);
        // Moves on one second after each ticket, so whatever a test does next has a later time and
        // sorting by last change has no ties.
        clock->advance(1s);
        return *result.value()->ticket;
    }

    // Asks the service anew on each call. A failed load is recorded as a test failure and gives an
    // empty list, so the caller's own checks can still run.
    std::vector<SupportTicket> tickets()
    {
        const auto result = runTask(list->call());
        EXPECT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
        return result.value().value_or(std::vector<SupportTicket>{});
    }

    // A ticket of another user of the service.
    QString othersTicket()
    {
        const QString id = QStringLiteral("t-bob");
        putTicket(id, "open", "2026-01-01T00:00:00Z", nullptr, nullptr, standin.addUser(QStringLiteral("bob@example.com"), kPassword));
        return id;
    }

    // Held by pointer so that they can be built in SetUp, after the base has run, and not with the
    // fixture object.
    std::unique_ptr<OpenSupportTicket> open;
    std::unique_ptr<LoadSupportTickets> list;
    std::unique_ptr<LoadSupportTicket> load;
    std::unique_ptr<SendSupportMessage> send;
    std::unique_ptr<SetSupportTicketOpen> setOpen;
    std::unique_ptr<MarkSupportTicketRead> markRead;
    std::unique_ptr<DeleteSupportTicket> remove;
};

// Takes one ticket through its whole exchange: opened, added to by the user, answered by the team,
// then read. Unread is checked on both sides of the last step.
TEST_F(SupportServiceTest, AConversationFromFirstMessageToAReadReply)
{
    signIn();
    const SupportTicket ticket = openTicket(QStringLiteral("  Picture freezes  "));
    EXPECT_EQ(ticket.subject, QStringLiteral("Picture freezes"));
    // Looks at the request and not just the result: the subject must already be trimmed when it
    // leaves the client, not tidied later by the service.
    const json::object sent = standin.calls(QStringLiteral("create_support_ticket")).last().body.as_object();
    EXPECT_EQ(jsonTextMember(sent, "p_subject"), QStringLiteral("Picture freezes")) << "the request carries the trimmed texts";
    EXPECT_EQ(jsonTextMember(sent, "p_type"), QStringLiteral("bug"));

    // Blanks around the text must go, while the tags, the emoji and the Hebrew word inside it must
    // arrive unchanged.
    const auto reply = runTask(send->call(SendSupportMessageParams{ticket.id, QStringLiteral(" <b>Still</b> 😀 שלום ")}));
    ASSERT_TRUE(reply.isSuccess()) << reply.errorMessage().toStdString();
    EXPECT_TRUE(reply.value()->isFromUser());
    EXPECT_EQ(reply.value()->body, QStringLiteral("<b>Still</b> 😀 שלום"));
    clock->advance(1s);
    // Plays the support team, which writes on the service's side and not through a use case.
    ASSERT_TRUE(testing::postSupportAdminReply(standin, ticket.id, QStringLiteral("Which channel?")));

    const std::vector<SupportTicket> listed = tickets();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed.front().isUnread());
    const auto detail = runTask(load->call(LoadSupportTicketParams{ticket.id}));
    ASSERT_TRUE(detail.isSuccess()) << detail.errorMessage().toStdString();
    // Three messages: the one the ticket was opened with, the user's reply and the team's answer,
    // in that order.
    ASSERT_EQ(detail.value()->messages.size(), 3u);
    EXPECT_TRUE(detail.value()->messages[0].isFromUser());
    EXPECT_EQ(detail.value()->messages[2].senderType, SupportSenderType::admin);
    EXPECT_EQ(detail.value()->messages[2].body, QStringLiteral("Which channel?"));

    // Puts the time of reading after the time of the reply, so the ticket counts as read.
    clock->advance(1s);
    ASSERT_TRUE(runTask(markRead->call(MarkSupportTicketReadParams{ticket.id})).isSuccess());
    EXPECT_FALSE(tickets().front().isUnread());
    EXPECT_TRUE(tickets().front().lastReadAt);
}

// The limit of one open ticket is met when a ticket is created. A refusal comes back as a
// successful result with the status alreadyOpen and no ticket, so callers must look at the status
// before they use the ticket.
TEST_F(SupportServiceTest, OneOpenTicketAtATimeAndTheListNewestFirst)
{
    signIn();
    const SupportTicket first = openTicket(QStringLiteral("First"));
    // Drops the lines written while opening the first ticket, so an empty log below speaks of the
    // refusal alone.
    log.clear();
    const auto refused = runTask(open->call(OpenSupportTicketParams{QStringLiteral("Second"), SupportTicketType::thanks, QStringLiteral("Hi")}));
    ASSERT_TRUE(refused.isSuccess()) << refused.errorMessage().toStdString();
    EXPECT_EQ(refused.value()->status, CreateSupportTicketStatus::alreadyOpen);
    EXPECT_FALSE(refused.value()->ticket);
    EXPECT_TRUE(log.lines().isEmpty()) << "a refusal of a second ticket is no error";

    const auto closed = runTask(setOpen->call(SetSupportTicketOpenParams{first.id, false}));
    ASSERT_TRUE(closed.isSuccess()) << closed.errorMessage().toStdString();
    EXPECT_FALSE(closed.value()->isOpen());
    EXPECT_TRUE(closed.value()->closedAt);
    clock->advance(1s);
    // Accepted now that the first ticket is closed. It is made a second after that closing, so it
    // is the last changed and leads the list.
    const SupportTicket second = openTicket(QStringLiteral("Second"), SupportTicketType::review);

    std::vector<SupportTicket> listed = tickets();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, second.id) << "the last changed comes first";
    EXPECT_EQ(listed[1].id, first.id);

    // Reopening is refused by nothing on the client; the service keeps the
    // close time only while closed.
    const auto reopened = runTask(setOpen->call(SetSupportTicketOpenParams{first.id, true}));
    ASSERT_TRUE(reopened.isSuccess());
    EXPECT_TRUE(reopened.value()->isOpen());
    EXPECT_FALSE(reopened.value()->closedAt);
}

TEST_F(SupportServiceTest, ADeletedTicketIsGoneAndADeleteThatReachedNothingFails)
{
    signIn();
    const SupportTicket ticket = openTicket(QStringLiteral("Bye"));
    ASSERT_TRUE(runTask(remove->call(DeleteSupportTicketParams{ticket.id})).isSuccess());
    EXPECT_TRUE(tickets().empty());
    // Loading by id fails too, so a deleted ticket is hidden from both ways of reading it.
    EXPECT_EQ(runTask(load->call(LoadSupportTicketParams{ticket.id})).errorMessage(), QStringLiteral("Failed to load ticket"));
    ASSERT_EQ(standin.rows(QStringLiteral("support_tickets")).size(), 1u) << "the row stays, marked deleted";
    EXPECT_TRUE(standin.rows(QStringLiteral("support_tickets")).front().at("deleted_at").is_string());

    // A stale id, and another user's ticket: the update reaches no row, so
    // nothing was deleted and the user must not be told otherwise.
    EXPECT_EQ(runTask(remove->call(DeleteSupportTicketParams{QStringLiteral("no-such-ticket")})).errorMessage(), QStringLiteral("Failed to delete ticket"));
    // Added after the deleted ticket, so it is the last row, which the check below reads with
    // back().
    const QString bobs = othersTicket();
    EXPECT_EQ(runTask(remove->call(DeleteSupportTicketParams{bobs})).errorMessage(), QStringLiteral("Failed to delete ticket"));
    EXPECT_TRUE(standin.rows(QStringLiteral("support_tickets")).back().at("deleted_at").is_null());
}

// Two kinds of refusal meet here. Loading and closing look for the ticket among the user's own,
// find none and fail with the operation's text; sending and marking read are turned down by the
// service's rules and carry its error.
TEST_F(SupportServiceTest, AnotherUsersTicketIsRefused)
{
    signIn();
    const QString bobs = othersTicket();
    EXPECT_EQ(runTask(load->call(LoadSupportTicketParams{bobs})).errorMessage(), QStringLiteral("Failed to load ticket"));
    EXPECT_TRUE(standin.requestsTo("/rest/v1/support_messages").isEmpty()) << "no messages are asked for when the ticket read failed";
    EXPECT_EQ(runTask(send->call(SendSupportMessageParams{bobs, QStringLiteral("mine now")})).errorMessage(), kRefused);
    EXPECT_EQ(runTask(markRead->call(MarkSupportTicketReadParams{bobs})).errorMessage(), kRefused);
    EXPECT_EQ(runTask(setOpen->call(SetSupportTicketOpenParams{bobs, false})).errorMessage(), QStringLiteral("Failed to update ticket"));
    EXPECT_TRUE(tickets().empty());
    const json::object row = standin.rows(QStringLiteral("support_tickets")).front().as_object();
    EXPECT_EQ(jsonTextMember(row, "status"), QStringLiteral("open"));
    EXPECT_TRUE(row.at("last_read_at").is_null());
}

// Runs without signIn and splits the operations in two: those that stop on the client because they
// need the user's id, and those that go out and are refused by the service.
TEST_F(SupportServiceTest, SignedOutTheUserFilteredCallsSendNothing)
{
    struct Case {
        const char* name;
        // Wraps each call so that it runs in the loop, after the recorded requests have been
        // cleared, and not while the table is built.
        std::function<QString()> run;
    };
    const QString id = QStringLiteral("t-1");
    const std::vector<Case> userFiltered{
        {"list", [&] { return runTask(list->call()).errorMessage(); }},
        {"load", [&] { return runTask(load->call(LoadSupportTicketParams{id})).errorMessage(); }},
        {"close", [&] { return runTask(setOpen->call(SetSupportTicketOpenParams{id, false})).errorMessage(); }},
        {"delete", [&] { return runTask(remove->call(DeleteSupportTicketParams{id})).errorMessage(); }},
    };
    // Forgets requests made while the test was set up, so that an empty record proves these four
    // calls sent nothing.
    standin.clearRequests();
    for (const Case& c : userFiltered) EXPECT_EQ(c.run(), kSignIn) << c.name;
    EXPECT_TRUE(standin.requests().isEmpty());

    // The others go out, and the service's rules refuse them.
    const auto opened = runTask(open->call(OpenSupportTicketParams{QStringLiteral("Hi"), SupportTicketType::bug, QStringLiteral("Hello")}));
    EXPECT_EQ(opened.errorMessage(), kRefused);
    EXPECT_EQ(runTask(markRead->call(MarkSupportTicketReadParams{id})).errorMessage(), kRefused);
    // One recorded call shows that the refusal came from the service and not from a check on the
    // client.
    EXPECT_EQ(standin.calls(QStringLiteral("create_support_ticket")).size(), 1);
    EXPECT_TRUE(standin.rows(QStringLiteral("support_tickets")).empty());
}

// Tries each limit at its last accepted and first refused length: 120 units for a subject, 1000
// for a message. Lengths are counted after trimming and in UTF-16 units, as QString::size does,
// not in visible characters.
TEST_F(SupportServiceTest, TheLimitsAreInclusiveInUtf16Units)
{
    signIn();
    const QString emoji = QStringLiteral("😀"); // two UTF-16 units
    struct Case {
        QString subject;
        QString message;
        QString error; // empty: accepted
    };
    // The second subject is 123 units as typed, 2 blanks + 60 emoji of 2 units + a line break, and
    // is accepted because 120 remain after trimming. The fourth is just 61 characters but 121
    // units, so it is refused.
    const std::vector<Case> cases{
        {QString(120, u'a'), QStringLiteral("m"), {}},
        {QStringLiteral("  ") + emoji.repeated(60) + QStringLiteral("\n"), QString(1000, u'b'), {}},
        {QString(121, u'a'), QStringLiteral("m"), QStringLiteral("An invalid subject was given")},
        {emoji.repeated(60) + u'x', QStringLiteral("m"), QStringLiteral("An invalid subject was given")},
        {QStringLiteral(" \t\n "), QStringLiteral("m"), QStringLiteral("An invalid subject was given")},
        {QStringLiteral("s"), QString(1001, u'b'), QStringLiteral("An invalid message was given")},
        {QStringLiteral("s"), QStringLiteral("   "), QStringLiteral("An invalid message was given")},
        {QStringLiteral("s"), QString(1024 * 1024, u'x'), QStringLiteral("An invalid message was given")},
    };
    for (const Case& c : cases) {
        // Accepted cases add to the recorded calls, so a refused case is compared with the count
        // just before it and not with zero.
        const int before = standin.calls(QStringLiteral("create_support_ticket")).size();
        const auto result = runTask(open->call(OpenSupportTicketParams{c.subject, SupportTicketType::request, c.message}));
        if (c.error.isEmpty()) {
            ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
            ASSERT_EQ(result.value()->status, CreateSupportTicketStatus::ok);
            // Closes the accepted ticket again; otherwise the next accepted case would come back
            // as alreadyOpen.
            ASSERT_TRUE(runTask(setOpen->call(SetSupportTicketOpenParams{result.value()->ticket->id, false})).isSuccess());
        } else {
            EXPECT_EQ(result.errorMessage(), c.error) << c.subject.size() << "/" << c.message.size();
            EXPECT_EQ(standin.calls(QStringLiteral("create_support_ticket")).size(), before) << "a failed check sends nothing";
        }
    }

    const SupportTicket ticket = openTicket(QStringLiteral("Limits"));
    // 500 emoji make exactly 1000 units and pass; one more character makes 1001 and fails.
    EXPECT_TRUE(runTask(send->call(SendSupportMessageParams{ticket.id, emoji.repeated(500)})).isSuccess());
    EXPECT_EQ(runTask(send->call(SendSupportMessageParams{ticket.id, emoji.repeated(500) + u'!'})).errorMessage(),
        QStringLiteral("An invalid message was given"));
}

// Covers a call with no parameters at all as well as one whose id is empty; both must end in the
// same error.
TEST_F(SupportServiceTest, MissingParametersFailBeforeAnyRequest)
{
    signIn();
    standin.clearRequests();
    log.clear();
    EXPECT_EQ(runTask(open->call()).errorMessage(), QStringLiteral("Ticket details are required"));
    const QString required = QStringLiteral("A ticket id is required");
    EXPECT_EQ(runTask(load->call()).errorMessage(), required);
    EXPECT_EQ(runTask(load->call(LoadSupportTicketParams{})).errorMessage(), required);
    // The text is valid here, so the missing id alone causes the failure.
    EXPECT_EQ(runTask(send->call(SendSupportMessageParams{{}, QStringLiteral("hi")})).errorMessage(), required);
    EXPECT_EQ(runTask(setOpen->call()).errorMessage(), required);
    EXPECT_EQ(runTask(markRead->call(MarkSupportTicketReadParams{})).errorMessage(), required);
    EXPECT_EQ(runTask(remove->call()).errorMessage(), required);
    EXPECT_TRUE(standin.requests().isEmpty());
    // Six calls above lacked an id: two loads, a send, a close or reopen, a mark as read and a
    // delete. The first call of the test fails with a different text and is not counted.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Use case failed: A ticket id is required")).size(), 6);
}

// Whatever arrives in place of the expected answer, the user gets the operation's own text, never
// a parser's message or the body of the reply.
TEST_F(SupportServiceTest, AReplyThatIsNotTheServicesJsonFailsWithTheOperationsText)
{
    signIn();
    // Created before any reply is scripted, so the id is real and the failures below come from the
    // replies alone.
    const SupportTicket ticket = openTicket(QStringLiteral("Replies"));
    struct Case {
        const char* name;
        testing::ScriptedResponse reply;
    };
    const std::vector<Case> cases{
        {"a portal's page", testing::ScriptedResponse::html("<html><body>Sign in to the Wi-Fi</body></html>")},
        {"cut JSON", testing::ScriptedResponse::json(R"([{"id":"t-1","subject":"Re)")},
        {"a row without its times", testing::ScriptedResponse::json(R"([{"id":"t-1","subject":"x","type":"bug","status":"open"}])")},
        {"a server error", testing::ScriptedResponse::json(R"({"message":"boom"})", 500)},
    };
    for (const Case& c : cases) {
        // The scripted reply stays until it is replaced or removed, so it answers both calls
        // below: listing and updating use the same path.
        standin.scriptReply("/rest/v1/support_tickets", c.reply);
        EXPECT_EQ(runTask(list->call()).errorMessage(), QStringLiteral("Failed to load support tickets")) << c.name;
        EXPECT_EQ(runTask(setOpen->call(SetSupportTicketOpenParams{ticket.id, false})).errorMessage(), QStringLiteral("Failed to update ticket")) << c.name;
    }
    standin.scriptReply("/rest/v1/support_tickets", std::nullopt);
    standin.scriptReply("/rest/v1/rpc/create_support_ticket", testing::ScriptedResponse::json(R"({"status":"ok"})"));
    // A status of "ok" promises a ticket. Without one the call must fail, since a caller would go
    // on to use the missing ticket.
    EXPECT_EQ(runTask(open->call(OpenSupportTicketParams{QStringLiteral("s"), SupportTicketType::bug, QStringLiteral("m")})).errorMessage(),
        QStringLiteral("Failed to open ticket")) << "ok without a ticket";
    standin.scriptReply("/rest/v1/rpc/create_support_ticket", testing::ScriptedResponse::json(R"({"status":"limit_reached"})"));
    // The service's "limit_reached" is not an error but becomes the status alreadyOpen in a
    // successful result.
    const auto other = runTask(open->call(OpenSupportTicketParams{QStringLiteral("s"), SupportTicketType::bug, QStringLiteral("m")}));
    ASSERT_TRUE(other.isSuccess());
    EXPECT_EQ(other.value()->status, CreateSupportTicketStatus::alreadyOpen);
    // The one ticket is "Replies" from the start of the test; the scripted answers to the two
    // create calls added no row.
    EXPECT_EQ(tickets().size(), 1u) << "nothing of the failures was kept";
}

} // namespace
} // namespace tavelin
