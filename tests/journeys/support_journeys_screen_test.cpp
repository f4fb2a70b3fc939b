/*
 * Drives the support pages of the running program through clicks and keys, while the team's side
 * is played by a direct call to the local service. One test follows a single ticket from creation
 * to deletion, so each stage starts from the page and the ticket state the previous one left.
 * waitForList ties the stages together: it waits for the page and then for its loading to end, so
 * the cards can be looked up by name. The unread mark is checked in three places, which do not
 * learn of the reply at the same moment.
 */
#include "tests/journeys/journey_fixture.h"
#include "tests/support/quick_items.h"
#include "tests/support/run_task.h"

#include <QTest>

namespace tavelin::testing {
namespace {

class SupportJourneyScreenTest : public JourneyScreenTest {
protected:
    // The list page once its load has ended.
    QQuickItem* waitForList()
    {
        // Null means the page did not come. The outcome of the second wait is not passed on, so
        // callers check for the cards they need themselves.
        QQuickItem* list = waitForPage(QStringLiteral("supportTicketsPage"));
        if (list) waitUntil([&] { return !findItem(list, QStringLiteral("loadingIndicator"))->isVisible(); }, kPatience);
        return list;
    }
    bool shownIn(QQuickItem* parent, const QString& name) const
    {
        // A missing item counts as not shown, so a false result does not tell a hidden item from
        // one that was never created.
        QQuickItem* item = findItem(parent, name);
        return item && item->isVisible();
    }
};

// A user writes to support from the accounts page, the team answers, the
// unread reply is marked on the list, the accounts header and the settings
// page until the user reads it; then the ticket is closed, reopened and
// deleted.
TEST_F(SupportJourneyScreenTest, ATicketIsAnsweredReadClosedReopenedAndDeleted)
{
    journey = 12;
    ASSERT_EQ(startProgram(), QStringLiteral("login"));
    signIn(LocalServices::kDemoEmail, LocalServices::kDemoPassword);
    ASSERT_TRUE(waitForAccountsPage());
    click(waitForItem(QStringLiteral("supportButton")));
    ASSERT_NE(waitForList(), nullptr);
    EXPECT_TRUE(find(QStringLiteral("emptyPlaceholder"))->isVisible());
    step(QStringLiteral("support-empty"));

    // A new ticket: type, subject and first message.
    click(find(QStringLiteral("floatingButton")));
    ASSERT_NE(waitForPage(QStringLiteral("createSupportTicketPage")), nullptr);
    click(find(QStringLiteral("typeChip-bug")));
    type(find(QStringLiteral("subjectField")), QStringLiteral("Playback stops"));
    QQuickItem* message = findItem(find(QStringLiteral("messageField")), QStringLiteral("fieldArea"));
    // Key clicks go to the window, which passes them to the item with active focus, so the inner
    // text area needs the focus first. The conversion below limits the typed text to Latin-1
    // characters.
    message->forceActiveFocus(Qt::TabFocusReason);
    for (const QChar character : QStringLiteral("The stream stops after a minute.")) QTest::keyClick(window(), character.toLatin1());
    step(QStringLiteral("support-new-ticket"));
    click(find(QStringLiteral("submitButton")));
    ASSERT_NE(waitForList(), nullptr);
    QQuickItem* card = waitForItem(QStringLiteral("ticketCard-0"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->property("subject").toString(), QStringLiteral("Playback stops"));
    EXPECT_FALSE(shownIn(card, QStringLiteral("ticketUnreadDot")));
    const QString ticketId = card->property("ticketId").toString();

    // The team answers; the next visit of the list shows the reply unread, and the header of the accounts page too.
    ASSERT_TRUE(services.postSupportReply(ticketId, QStringLiteral("Which channel was it?")));
    click(find(QStringLiteral("backButton")));
    ASSERT_TRUE(waitForAccountsPage());
    // The reply was posted after the last load of the list, and going back alone does not bring it
    // in; the header shows the mark only after the list has been opened once more.
    EXPECT_FALSE(shownIn(find(QStringLiteral("supportButton")), QStringLiteral("supportUnreadDot")));
    click(find(QStringLiteral("supportButton")));
    ASSERT_NE(waitForList(), nullptr);
    // The card is looked up afresh at each poll, so one replaced by a reload is not read through
    // an old pointer.
    ASSERT_TRUE(waitUntil([&] { return shownIn(find(QStringLiteral("ticketCard-0")), QStringLiteral("ticketUnreadDot")); }, kPatience));
    step(QStringLiteral("support-unread"));
    click(find(QStringLiteral("backButton")));
    ASSERT_TRUE(waitForAccountsPage());
    EXPECT_TRUE(shownIn(find(QStringLiteral("supportButton")), QStringLiteral("supportUnreadDot")));

    // On home's settings the support section carries the mark as well.
    QQuickItem* samples = addPlaylistAccount(QStringLiteral("Samples"), services.playlistUrl());
    ASSERT_NE(samples, nullptr);
    openHomeWith(samples);
    click(waitForItem(QStringLiteral("settingsButton")));
    ASSERT_NE(waitForItem(QStringLiteral("desktopSettingsPage")), nullptr);
    click(waitForItem(QStringLiteral("settingsNavItem-support")));
    ASSERT_NE(waitForItem(QStringLiteral("settingsSection-support")), nullptr);
    ASSERT_NE(waitForItem(QStringLiteral("supportSectionUnreadDot")), nullptr);
    step(QStringLiteral("settings-unread"));

    // Reading the conversation clears every mark.
    click(findInWindow(QStringLiteral("supportTicketsButton")));
    ASSERT_NE(waitForList(), nullptr);
    click(waitForItem(QStringLiteral("ticketCard-0")));
    ASSERT_NE(waitForPage(QStringLiteral("supportThreadPage")), nullptr);
    // Bubbles count from 0: the user's first message comes first, so the team's answer is
    // bubble-1.
    QQuickItem* reply = waitForItem(QStringLiteral("bubble-1"));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(textOf(findItem(reply, QStringLiteral("bubbleBody"))), QStringLiteral("Which channel was it?"));
    EXPECT_EQ(textOf(findItem(reply, QStringLiteral("bubbleSender"))), QStringLiteral("Support team"));
    EXPECT_TRUE(shownIn(page(), QStringLiteral("replyField"))) << "the team answered last";
    step(QStringLiteral("support-thread"));

    // Closed, then reopened, on the service.
    click(find(QStringLiteral("toggleButton")));
    ASSERT_TRUE(waitUntil([&] { return textOf(find(QStringLiteral("threadStatus"))) == QStringLiteral("Closed"); }, kPatience));
    EXPECT_TRUE(shownIn(page(), QStringLiteral("composerBand")));
    step(QStringLiteral("support-thread-closed"));
    ASSERT_NE(waitForItem(QStringLiteral("toggleButton")), nullptr);
    click(find(QStringLiteral("toggleButton")));
    ASSERT_TRUE(waitUntil([&] { return textOf(find(QStringLiteral("threadStatus"))) == QStringLiteral("Open"); }, kPatience));
    click(find(QStringLiteral("backButton")));
    ASSERT_NE(waitForList(), nullptr);
    // The lookup may find no card while the list is being filled, so the null check comes first
    // and the poll goes on.
    ASSERT_TRUE(waitUntil([&] { QQuickItem* c = find(QStringLiteral("ticketCard-0")); return c && !shownIn(c, QStringLiteral("ticketUnreadDot")); }, kPatience));
    EXPECT_EQ(textOf(find(QStringLiteral("floatingButtonLabel"))), QStringLiteral("Open ticket")) << "open again";

    // Deleted after the question; back on the settings, no mark is left.
    click(findItem(find(QStringLiteral("ticketCard-0")), QStringLiteral("ticketMenuButton")));
    click(waitForItem(QStringLiteral("menuItem-1")));
    QQuickItem* question = waitForItem(QStringLiteral("supportDeleteDialog"));
    ASSERT_NE(question, nullptr);
    step(QStringLiteral("support-delete-question"));
    click(findItem(question, QStringLiteral("dialogButton-button_delete")));
    ASSERT_NE(waitForItem(QStringLiteral("emptyPlaceholder")), nullptr);
    // The list was opened from the settings this time, so back leads there and not to the accounts
    // page.
    click(find(QStringLiteral("backButton")));
    ASSERT_NE(waitForItem(QStringLiteral("settingsSection-support")), nullptr);
    QQuickItem* dot = findInWindow(QStringLiteral("supportSectionUnreadDot"));
    // The item must exist here, so the check below proves a hidden mark and not a missing one,
    // which shownIn could not.
    ASSERT_NE(dot, nullptr);
    EXPECT_FALSE(dot->isVisible());
    // Checked last, so that errors collected at earlier steps of the journey fail the test too.
    EXPECT_TRUE(programErrors->isEmpty()) << programErrors->join(u'\n').toStdString();
}

} // namespace
} // namespace tavelin::testing
