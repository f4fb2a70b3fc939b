#include "app/core/detached_task.h"
#include "app/helpdesk/inbox/support_inbox.h"

#include "tests/helpdesk/support_world.h"

#include <QSignalSpy>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::runTask;

// The inbox over the real client and the stand-in, with the client's own
// authentication events and a lifecycle the test moves.
class SupportInboxTest : public SupportWorld {
protected:
    void SetUp() override
    {
        SupportWorld::SetUp();
        inbox = makeInbox(lifecycle);
        // Replied and unread, replied and read at the reply, never replied.
        putTicket(QStringLiteral("t-unread"), "closed", kChanged, kChanged);
        // The read time equals the reply time, and a reply counts as unread only when it is later
        // than the last read.
        putTicket(QStringLiteral("t-read"), "closed", kChanged, kChanged, kChanged);
        putTicket(QStringLiteral("t-quiet"), "closed", kChanged);
    }

    static constexpr const char* kChanged = "2026-01-10T10:00:00Z";

    int listRequests() const { return standin.requestsTo("/rest/v1/support_tickets").size(); }
    QSet<QString> unread() const { return inbox->state().unreadTicketIds; }
    // The list requests once queued work has run: a refresh that was started
    // has reached the stand-in by then.
    int requestsWhenIdle()
    {
        // The condition never holds, so the wait lasts its full 100 ms. A check that no request
        // was made needs this, because it would otherwise pass before a started refresh could send
        // one.
        testing::waitUntil([] { return false; }, 100ms);
        return listRequests();
    }

    std::shared_ptr<AppLifecycleObserver> lifecycle = std::make_shared<AppLifecycleObserver>(true);
    std::shared_ptr<SupportInbox> inbox;
};

TEST_F(SupportInboxTest, TheTriggersRefreshAndASignOutEmpties)
{
    runTask(inbox->start());
    EXPECT_EQ(listRequests(), 0) << "signed out, nothing is asked";
    EXPECT_TRUE(unread().isEmpty());

    signIn();
    ASSERT_TRUE(eventually([&] { return unread() == QSet<QString>{QStringLiteral("t-unread")}; }));
    EXPECT_EQ(listRequests(), 1) << "a closed ticket's unread reply counts; a read or quiet one does not";

    // The sign-in has already caused the first refresh, so neither of these calls adds a request.
    runTask(inbox->start());
    runTask(inbox->start());
    EXPECT_EQ(listRequests(), 1) << "start refreshes once, and only when nothing started it before";

    runTask(client->auth().refreshSession());
    lifecycle->setApplicationState(Qt::ApplicationInactive);
    lifecycle->setApplicationState(Qt::ApplicationHidden);
    EXPECT_EQ(requestsWhenIdle(), 1) << "a token refresh or leaving the foreground asks nothing";

    // The observer went through inactive and hidden above, so this is a real return to the
    // foreground and takes the count from 1 to 2.
    lifecycle->setApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(requestsWhenIdle(), 2) << "coming back to the foreground refreshes";

    runTask(client->auth().signOut());
    EXPECT_TRUE(unread().isEmpty());
    lifecycle->setApplicationState(Qt::ApplicationInactive);
    lifecycle->setApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(requestsWhenIdle(), 2) << "signed out, a refresh stops before asking";

    signIn();
    EXPECT_TRUE(eventually([&] { return unread().size() == 1; })) << "the next sign-in refreshes without another start";
}

TEST_F(SupportInboxTest, ASignOutDuringARefreshLeavesTheSetEmpty)
{
    signIn();
    ASSERT_TRUE(eventually([&] { return unread().size() == 1; }));
    // The service now has two unread tickets, so a late answer that was still applied would show
    // up in the set.
    putTicket(QStringLiteral("t-quiet"), "closed", kChanged, "2026-01-11T10:00:00Z");
    // The 400 ms delay keeps the refresh under way while the sign-out runs.
    standin.setFailure(testing::StandinFailure::slow, "/rest/v1/support_tickets", 400ms);
    bool done = false;
    // The coroutine reaches its captures through this lambda object, so the object has to outlive
    // it. It is a named local, and the test waits for done before it ends.
    auto late = [&]() -> QCoro::Task<> {
        co_await inbox->refresh();
        done = true;
    };
    startDetached(late());
    // The first request came from the sign-in; the second shows that the slow refresh has been
    // sent before the user signs out.
    ASSERT_TRUE(eventually([&] { return listRequests() == 2; }));
    runTask(client->auth().signOut());
    EXPECT_TRUE(unread().isEmpty());
    // Checking the set only before this point would prove little, since the late answer has not
    // been handled until the refresh ends.
    ASSERT_TRUE(eventually([&] { return done; }));
    EXPECT_TRUE(unread().isEmpty()) << "the previous user's unread ids never come back";
}

TEST_F(SupportInboxTest, PublishesOnlyWhenTheSetChanges)
{
    QSignalSpy published(inbox.get(), &StateHolderBase::stateChanged);
    SupportTicket replied;
    replied.id = QStringLiteral("a");
    replied.lastAdminMessageAt = Instant::fromUtcFields(2026, 1, 1).value();
    SupportTicket other = replied;
    other.id = QStringLiteral("b");

    inbox->updateFromTickets({});
    EXPECT_EQ(published.count(), 0) << "the empty set again";
    inbox->updateFromTickets({replied, other});
    inbox->updateFromTickets({other, replied});
    EXPECT_EQ(published.count(), 1) << "the same ids in another order";
    // Both records have the id "a", one unread and one read. The set goes from a and b to a alone,
    // which is one change, and the read copy does not take the id out again.
    inbox->updateFromTickets({replied, replied.withLastReadAt(replied.lastAdminMessageAt)});
    EXPECT_EQ(published.count(), 2);
    EXPECT_EQ(unread(), QSet<QString>{QStringLiteral("a")});

    inbox->markRead(QStringLiteral("b"));
    EXPECT_EQ(published.count(), 2) << "marking an id that is not there publishes nothing";
    inbox->markRead(QStringLiteral("a"));
    EXPECT_EQ(published.count(), 3);
    EXPECT_FALSE(inbox->hasUnread());

    inbox->close();
    // The set is empty by now and this ticket is unread, so an open inbox would have published a
    // change.
    inbox->updateFromTickets({replied});
    EXPECT_EQ(published.count(), 3) << "nothing after close";
}

TEST_F(SupportInboxTest, AFailedRefreshKeepsTheSetAndIsLogged)
{
    signIn();
    ASSERT_TRUE(eventually([&] { return unread().size() == 1; }));
    standin.scriptReply("/rest/v1/support_tickets", testing::ScriptedResponse::html("<html>Gateway</html>", 502));
    runTask(inbox->refresh());
    EXPECT_EQ(unread().size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to refresh support inbox: Failed to load support tickets")).size(), 1);
}

} // namespace
} // namespace tavelin
