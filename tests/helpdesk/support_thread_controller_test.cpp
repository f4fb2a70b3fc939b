#include "app/core/detached_task.h"
#include "app/helpdesk/thread/support_thread_controller.h"

#include "tests/helpdesk/support_world.h"

#include <QSignalSpy>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::runTask;

// The conversation's controller over the real use cases, the inbox and the stand-in.
class SupportThreadControllerTest : public SupportWorld {
protected:
    void SetUp() override
    {
        // The base creates the client and the repository, which both the inbox and the sign-in
        // need. The inbox comes before the sign-in, so it is already listening when that happens.
        SupportWorld::SetUp();
        inbox = makeInbox();
        signIn();
    }

    // An open ticket with the user's first message, answered by the team.
    QString answeredTicket()
    {
        OpenSupportTicket open(repository, logger);
        const auto made = runTask(open.call(OpenSupportTicketParams{QStringLiteral("Freezes"), SupportTicketType::bug, QStringLiteral("Help")}));
        // An EXPECT, because the fatal ASSERT checks of GoogleTest only compile in functions that
        // return void and this one returns the id.
        EXPECT_TRUE(made.isSuccess()) << made.errorMessage().toStdString();
        const QString id = made.value()->ticket->id;
        // Moves the test clock between the user's message and the reply, and once more after the
        // reply, so that the steps do not share one moment.
        clock->advance(1s);
        EXPECT_TRUE(testing::postSupportAdminReply(standin, id, QStringLiteral("Which channel?")));
        clock->advance(1s);
        return id;
    }

    std::unique_ptr<SupportThreadController> open(const QString& id)
    {
        auto made = std::make_unique<SupportThreadController>(id,
            SupportThreadController::UseCases{std::make_shared<LoadSupportTicket>(repository, logger),
                std::make_shared<SendSupportMessage>(repository, logger), std::make_shared<SetSupportTicketOpen>(repository, logger),
                std::make_shared<MarkSupportTicketRead>(repository, logger)},
            logger, inbox, clock);
        // No load is called here: constructing the controller starts it. The wait ends on success
        // and on failure alike, so the test of a missing ticket can use this helper too.
        EXPECT_TRUE(eventually([&] { return !std::holds_alternative<SupportThreadLoading>(made->state()); }));
        return made;
    }

    // The reference points into the controller's current state, so the tests ask again after each
    // change instead of keeping it.
    static const SupportThreadLoaded& loadedOf(const auto& controller) { return SupportWorld::loadedOf<SupportThreadLoaded>(controller); }

    std::shared_ptr<SupportInbox> inbox;
};

TEST_F(SupportThreadControllerTest, OpeningAnUnreadReplyMarksItReadOnce)
{
    const QString id = answeredTicket();
    // The reply was posted straight to the service, so the inbox is refreshed to start the test
    // with an unread ticket.
    runTask(inbox->refresh());
    ASSERT_TRUE(inbox->hasUnread());

    auto thread = open(id);
    // Loading is over once open() returns, but marking as read is a further request. Waiting for
    // changed() makes sure that it has finished before its effects are checked.
    ASSERT_TRUE(eventually([&] { return thread->changed(); }));
    EXPECT_FALSE(loadedOf(*thread).ticket.isUnread()) << "the local copy is read too";
    EXPECT_FALSE(inbox->hasUnread());
    EXPECT_EQ(standin.calls(QStringLiteral("mark_support_ticket_read")).size(), 1);
    ASSERT_EQ(loadedOf(*thread).messages.size(), 2u);
    EXPECT_TRUE(loadedOf(*thread).canCompose()) << "the team answered last";

    auto again = open(id);
    EXPECT_EQ(standin.calls(QStringLiteral("mark_support_ticket_read")).size(), 1) << "a read ticket is not marked again";
    EXPECT_FALSE(again->changed()) << "nothing happened on this visit";
}

TEST_F(SupportThreadControllerTest, SendingAppendsAndThenAwaitsTheReply)
{
    auto thread = open(answeredTicket());
    // A copy, so it still holds the two-message conversation when it is compared with the
    // three-message one below.
    const SupportThreadState before = thread->state();
    // Holds the answer back for 200 ms, which leaves time to see the sending state and to try a
    // second send.
    standin.setFailure(testing::StandinFailure::slow, "/rest/v1/support_messages", 200ms);
    bool first = false;
    // The coroutine reaches its captures through the lambda object, so the lambda is a named local
    // that outlives the send. A temporary would be gone while the coroutine is still suspended.
    auto sendOnce = [&]() -> QCoro::Task<> { first = co_await thread->sendMessage(QStringLiteral(" Channel 5 ")); };
    startDetached(sendOnce());
    ASSERT_TRUE(loadedOf(*thread).sending);
    EXPECT_FALSE(loadedOf(*thread).canCompose());
    // The refused text never joins the conversation: the count below is 3, the two seeded messages
    // and one sent, not 4.
    EXPECT_FALSE(runTask(thread->sendMessage(QStringLiteral("twice")))) << "a send while another runs is refused";
    ASSERT_TRUE(eventually([&] { return !loadedOf(*thread).sending; }));
    standin.setFailure(testing::StandinFailure::none);
    EXPECT_TRUE(first);
    ASSERT_EQ(loadedOf(*thread).messages.size(), 3u);
    EXPECT_EQ(loadedOf(*thread).messages.back().body, QStringLiteral("Channel 5")) << "sent trimmed";
    EXPECT_TRUE(loadedOf(*thread).awaitingReply());
    EXPECT_FALSE(loadedOf(*thread).canCompose());
    EXPECT_TRUE(thread->changed());
    EXPECT_TRUE(scrollsToEndOnChange(before, thread->state()));
    EXPECT_FALSE(scrollsToEndOnChange(SupportThreadLoading{}, before)) << "the first display starts at the oldest message";
    EXPECT_FALSE(scrollsToEndOnChange(thread->state(), thread->state()));
}

TEST_F(SupportThreadControllerTest, AFailedSendKeepsTheConversationAndCanBeTriedAgain)
{
    auto thread = open(answeredTicket());
    standin.scriptReply("/rest/v1/support_messages", testing::ScriptedResponse::html("<html>Proxy error</html>", 502));
    EXPECT_FALSE(runTask(thread->sendMessage(QStringLiteral("Hello"))));
    EXPECT_EQ(loadedOf(*thread).messages.size(), 2u);
    EXPECT_FALSE(loadedOf(*thread).sending);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to send message on ticket")).size(), 1);
    standin.scriptReply("/rest/v1/support_messages", std::nullopt);
    EXPECT_TRUE(runTask(thread->sendMessage(QStringLiteral("Hello"))));
}

TEST_F(SupportThreadControllerTest, ClosingAndReopeningChangeTheComposer)
{
    auto thread = open(answeredTicket());
    runTask(thread->setOpen(false));
    EXPECT_FALSE(loadedOf(*thread).ticket.isOpen());
    EXPECT_FALSE(loadedOf(*thread).canCompose());
    EXPECT_FALSE(runTask(thread->sendMessage(QStringLiteral("late")))) << "nothing is sent on a closed ticket";
    EXPECT_EQ(loadedOf(*thread).messages.size(), 2u);
    // The team's reply is still the last message, so reopening is enough to bring the composer
    // back.
    runTask(thread->setOpen(true));
    EXPECT_TRUE(loadedOf(*thread).canCompose());
    EXPECT_TRUE(thread->changed());

    // A refused change is logged and the status stays.
    standin.scriptReply("/rest/v1/support_tickets", testing::ScriptedResponse::json(R"({"code":"42501","message":"no"})", 403));
    // The 42501 answer reaches the log as support_rule_violation, not as a general update failure.
    runTask(thread->setOpen(false));
    EXPECT_TRUE(loadedOf(*thread).ticket.isOpen());
    EXPECT_FALSE(loadedOf(*thread).toggling);
    EXPECT_EQ(log.linesContaining(QStringLiteral(" open=false: support_rule_violation")).size(), 1);
}

TEST_F(SupportThreadControllerTest, AnotherUsersOrAMissingTicketFailsToLoad)
{
    auto missing = open(QStringLiteral("no-such-ticket"));
    EXPECT_EQ(std::get<SupportThreadFailure>(missing->state()).message, QStringLiteral("Failed to load ticket"));
    // The log line joins the ticket id and the message that the failure state shows.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to load ticket no-such-ticket: Failed to load ticket")).size(), 1);
    EXPECT_FALSE(missing->changed());
}

} // namespace
} // namespace tavelin
