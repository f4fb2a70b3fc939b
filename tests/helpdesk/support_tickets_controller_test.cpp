#include "app/helpdesk/list/support_tickets_controller.h"

#include "tests/helpdesk/support_world.h"

#include <QSignalSpy>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::runTask;

// The list's controller over the real use cases, the inbox and the stand-in.
class SupportTicketsControllerTest : public SupportWorld {
protected:
    void SetUp() override
    {
        SupportWorld::SetUp();
        // Unlike the conversation's tests, this leaves signing in to each test, because one of
        // them starts signed out.
        inbox = makeInbox();
    }

    // A as the open ticket, B closed with an unread reply; B changed last.
    void seed()
    {
        putTicket(QStringLiteral("A"), "open", "2026-01-10T10:00:00Z");
        // The last argument is the time of the team's reply. With no read time beside it, B counts
        // as unread, while A has no reply at all.
        putTicket(QStringLiteral("B"), "closed", "2026-01-11T10:00:00Z", "2026-01-11T10:00:00Z");
    }

    std::unique_ptr<SupportTicketsController> makeController()
    {
        auto made = std::make_unique<SupportTicketsController>(std::make_shared<LoadSupportTickets>(repository, logger),
            std::make_shared<SetSupportTicketOpen>(repository, logger), std::make_shared<DeleteSupportTicket>(repository, logger), logger, inbox);
        // Also returns after a failed load, which the signed-out case relies on.
        EXPECT_TRUE(eventually([&] { return !std::holds_alternative<SupportTicketsLoading>(made->state()); }));
        return made;
    }

    static const SupportTicketsLoaded& loadedOf(const auto& controller) { return SupportWorld::loadedOf<SupportTicketsLoaded>(controller); }

    // Keeps the order of the list, so a comparison checks the sorting as well as the contents.
    static QStringList idsOf(const std::vector<SupportTicket>& tickets)
    {
        QStringList ids;
        for (const auto& ticket : tickets) ids.append(ticket.id);
        return ids;
    }

    // Counts the requests to this path whatever they do, and loading the list uses the same path.
    // A test therefore compares with a count taken just before its own step.
    int statusWrites() const { return standin.requestsTo("/rest/v1/support_tickets").size(); }

    std::shared_ptr<SupportInbox> inbox;
};

TEST_F(SupportTicketsControllerTest, TheFilterStartsActiveAndSurvivesAReload)
{
    signIn();
    seed();
    auto controller = makeController();
    EXPECT_EQ(loadedOf(*controller).filter, SupportTicketsFilter::active);
    // B was updated on the 11th and A on the 10th, so the newest change comes first. The active
    // filter then hides the closed B without removing it from the full list.
    EXPECT_EQ(idsOf(loadedOf(*controller).tickets), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(idsOf(loadedOf(*controller).visibleTickets()), QStringList{QStringLiteral("A")});
    EXPECT_EQ(inbox->state().unreadTicketIds, QSet<QString>{QStringLiteral("B")}) << "the loaded list brings the inbox up to date";

    // The spy starts after the first load, so it counts only what the filter calls publish.
    QSignalSpy published(controller.get(), &StateHolderBase::stateChanged);
    controller->setFilter(SupportTicketsFilter::active);
    EXPECT_EQ(published.count(), 0) << "the current filter again";
    controller->setFilter(SupportTicketsFilter::closed);
    EXPECT_EQ(idsOf(loadedOf(*controller).visibleTickets()), QStringList{QStringLiteral("B")});

    runTask(controller->load());
    EXPECT_EQ(loadedOf(*controller).filter, SupportTicketsFilter::closed);

    // Only an open ticket: the closed filter shows nothing while the button still offers it.
    standin.putRow(QStringLiteral("support_tickets"), [&] {
        // The last row is B, since seed() puts it second. Its copy keeps the id and gains a
        // deletion time, so it takes the old row's place and the next load leaves B out.
        json::object row = standin.rows(QStringLiteral("support_tickets")).back().as_object();
        row["deleted_at"] = "2026-01-12T00:00:00Z";
        return row;
    }());
    runTask(controller->load());
    EXPECT_TRUE(loadedOf(*controller).visibleTickets().empty());
    // This looks at the full list rather than the filtered one, so A is found although the closed
    // filter shows nothing.
    ASSERT_TRUE(controller->firstOpenTicket());
    EXPECT_EQ(controller->firstOpenTicket()->id, QStringLiteral("A"));
}

TEST_F(SupportTicketsControllerTest, OnlyTheOpenTicketMayBeClosedAndThenAnotherReopened)
{
    signIn();
    seed();
    auto controller = makeController();
    const int before = statusWrites();
    // A is still open, so reopening B would make two. The reason comes back at once as a message
    // key, and an empty result means that the change was started.
    EXPECT_EQ(controller->toggleTicket(QStringLiteral("B")), QStringLiteral("support_error_already_open"));
    EXPECT_EQ(statusWrites(), before) << "refused before any request";

    // Without the delay the close could finish before the busy mark is looked at.
    standin.setFailure(testing::StandinFailure::slow, "/rest/v1/support_tickets", 200ms);
    EXPECT_FALSE(controller->toggleTicket(QStringLiteral("A")));
    EXPECT_EQ(loadedOf(*controller).busyTicketId, QStringLiteral("A")) << "the card is busy while the close runs";
    ASSERT_TRUE(eventually([&] { return !loadedOf(*controller).busyTicketId; }));
    standin.setFailure(testing::StandinFailure::none);
    // Index 1 is A. Its row is swapped without sorting again, so B stays first although A is now
    // the latest change.
    EXPECT_FALSE(loadedOf(*controller).tickets[1].isOpen());
    EXPECT_EQ(idsOf(loadedOf(*controller).tickets), (QStringList{QStringLiteral("B"), QStringLiteral("A")})) << "replaced in its place";

    // The same call that was refused above is accepted now, because A is closed and no other
    // ticket is open.
    EXPECT_FALSE(controller->toggleTicket(QStringLiteral("B")));
    ASSERT_TRUE(eventually([&] { return loadedOf(*controller).tickets[0].isOpen(); }));
    EXPECT_TRUE(inbox->state().unreadTicketIds.contains(QStringLiteral("B"))) << "a status change leaves the unread set alone";

    // A refused change is only logged, and the ticket keeps its status.
    standin.scriptReply("/rest/v1/support_tickets", testing::ScriptedResponse::json(R"({"code":"57014","message":"canceled"})", 500));
    // Calls the change directly and waits for it, so its result can be checked without polling.
    runTask(controller->setTicketOpen(QStringLiteral("B"), false));
    EXPECT_TRUE(loadedOf(*controller).tickets[0].isOpen());
    EXPECT_FALSE(loadedOf(*controller).busyTicketId);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to set ticket B open=false: Failed to update ticket")).size(), 1);
}

TEST_F(SupportTicketsControllerTest, DeletingTheUnreadTicketClearsTheInboxAndAFailureKeepsIt)
{
    signIn();
    seed();
    auto controller = makeController();
    ASSERT_TRUE(inbox->hasUnread());

    standin.scriptReply("/rest/v1/support_tickets", testing::ScriptedResponse::html("<html>Bad gateway</html>", 502));
    // The row stays until the service agrees: after the 502 both tickets are listed, the busy mark
    // is gone and the inbox still has its unread entry.
    EXPECT_FALSE(runTask(controller->deleteTicket(QStringLiteral("B"))));
    standin.scriptReply("/rest/v1/support_tickets", std::nullopt);
    EXPECT_EQ(idsOf(loadedOf(*controller).tickets), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_FALSE(loadedOf(*controller).busyTicketId);
    EXPECT_TRUE(inbox->hasUnread());
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to delete ticket B: Failed to delete ticket")).size(), 1);

    EXPECT_TRUE(runTask(controller->deleteTicket(QStringLiteral("B"))));
    EXPECT_EQ(idsOf(loadedOf(*controller).tickets), QStringList{QStringLiteral("A")});
    EXPECT_FALSE(inbox->hasUnread()) << "the mark goes at once";
    // The first check could pass on a local removal alone. Loading again shows that the service no
    // longer lists the ticket either.
    runTask(controller->load());
    EXPECT_EQ(idsOf(loadedOf(*controller).tickets), QStringList{QStringLiteral("A")}) << "and the ticket does not come back";
}

TEST_F(SupportTicketsControllerTest, AFailedLoadReplacesTheListAndLateResultsAreDropped)
{
    // Built before any sign-in, so its first load ends in the failure state with the sign-in
    // message.
    auto signedOut = makeController();
    EXPECT_EQ(std::get<SupportTicketsFailure>(signedOut->state()).message, QStringLiteral("You need to sign in to contact support"));

    signIn();
    seed();
    auto controller = makeController();
    ASSERT_EQ(loadedOf(*controller).tickets.size(), 2u);
    // A row with only an id cannot be read as a ticket. The whole load fails and the two tickets
    // shown before give way to the failure state.
    standin.scriptReply("/rest/v1/support_tickets", testing::ScriptedResponse::json(R"([{"id":"A"}])"));
    runTask(controller->load());
    EXPECT_EQ(std::get<SupportTicketsFailure>(controller->state()).message, QStringLiteral("Failed to load support tickets"));
    EXPECT_FALSE(controller->firstOpenTicket());
    standin.scriptReply("/rest/v1/support_tickets", std::nullopt);

    runTask(controller->load());
    ASSERT_EQ(loadedOf(*controller).tickets.size(), 2u);
    // Attached after the recovering load, so that load's own signals are not counted.
    QSignalSpy published(controller.get(), &StateHolderBase::stateChanged);
    // Once closed, the controller publishes nothing, even when a load is run to its end.
    controller->close();
    runTask(controller->load());
    EXPECT_EQ(published.count(), 0) << "nothing after the screen has gone";
}

} // namespace
} // namespace tavelin
