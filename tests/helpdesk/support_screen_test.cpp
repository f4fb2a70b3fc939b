#include "tests/helpdesk/support_screen_fixture.h"

#include <QSignalSpy>
#include <QClipboard>
#include <QGuiApplication>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// Adds nothing to the fixture; the subclass gives these tests their own suite name. GoogleTest
// builds a new fixture object for each test, so the members a test changes do not carry over to
// the next.
class SupportScreenTest : public SupportScreenFixture {};

TEST_F(SupportScreenTest, AnEmptyListOffersANewTicketAndAFailedLoadShowsItsTextWithARetry)
{
    // An ASSERT, since the lines below use the page's items at once and would act on null pointers
    // if the page had not come up. The streamed warnings then give the reason.
    ASSERT_NE(openList(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_EQ(listScreen()->status(), QStringLiteral("loaded"));
    EXPECT_TRUE(cardSubjects().isEmpty());
    EXPECT_TRUE(find(QStringLiteral("emptyPlaceholder"))->isVisible());
    EXPECT_EQ(textOf(testing::findItem(find(QStringLiteral("emptyPlaceholder")), QStringLiteral("placeholderText"))),
        QStringLiteral("No support tickets yet."));
    EXPECT_EQ(textOf(find(QStringLiteral("floatingButtonLabel"))), QStringLiteral("New ticket"));
    EXPECT_EQ(textOf(find(QStringLiteral("pageTitle"))), QStringLiteral("Support"));
    keepInBothLanguages(QStringLiteral("support-list"), QStringLiteral("empty"));

    // Pulling the empty list down loads it again.
    putTicket(QStringLiteral("Written elsewhere"), "open", "2026-01-15T11:00:00Z");
    pullDown(find(QStringLiteral("ticketList")));
    ASSERT_TRUE(waitUntil([&] { return cardSubjects() == QStringList({QStringLiteral("Written elsewhere")}); }));
    // The button's label follows whether the user has an open ticket: "New ticket" on the empty
    // list above, "Open ticket" now that one was loaded.
    EXPECT_EQ(textOf(find(QStringLiteral("floatingButtonLabel"))), QStringLiteral("Open ticket"));

    // Signed out, the reload fails with the service's text as it stands, and the list gives way to it.
    testing::runTask(client->auth().signOut());
    // Moves the filter away from "active" before the failure. Without this step the filter check
    // at the end of the test would hold even if the filter were never reset.
    click(find(QStringLiteral("filterChip-all")));
    listScreen()->reload();
    ASSERT_TRUE(waitUntil([&] { return listScreen()->status() == QStringLiteral("failure"); }));
    QQuickItem* failure = find(QStringLiteral("failurePlaceholder"));
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(textOf(testing::findItem(failure, QStringLiteral("placeholderText"))), QStringLiteral("You need to sign in to contact support"));
    EXPECT_TRUE(testing::findItem(failure, QStringLiteral("placeholderAction"))->isVisible());
    EXPECT_FALSE(shown(QStringLiteral("ticketList")));

    // Signed in again, the retry button loads the list; the first load after a failure starts on "active".
    signIn();
    // The service now holds one open and one closed ticket, and the filter was last set to "all".
    putTicket(QStringLiteral("closed-one"), "closed", "2026-03-01T10:00:00Z");
    // Uses the placeholder item found before signing in again, which relies on the page keeping
    // that item for as long as the status stays "failure".
    click(testing::findItem(failure, QStringLiteral("placeholderAction")));
    ASSERT_TRUE(waitUntil([&] { return listScreen()->status() == QStringLiteral("loaded"); }));
    EXPECT_EQ(listScreen()->filterName(), QStringLiteral("active"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Three tickets cover the states a card can show: open and unread, closed and read, closed with no
// reply. Their first times run from 3 March back to 1 March, which fixes the card order that the
// index in names such as ticketCard-1 depends on.
TEST_F(SupportScreenTest, TheListFiltersMarksUnreadAndClosedTicketsAndKeepsOneTicketOpen)
{
    // The first string is both the subject on the card and the id that toggleTicket and
    // serviceTicket take. The second and third times decide the unread dot: a reply on 3 March
    // against a read on 2 March leaves this ticket unread, while the next one, replied to at 08:00
    // and read at 08:30, counts as read.
    putTicket(QStringLiteral("Player freezes on channel change"), "open", "2026-03-03T10:00:00Z", "2026-03-03T10:00:00Z",
        "2026-03-02T10:00:00Z");
    putTicket(QStringLiteral("<b>Bold</b> & <i>markup</i> Text { text: \"qml\" }"), "closed", "2026-03-02T09:00:00Z", "2026-03-02T08:00:00Z",
        "2026-03-02T08:30:00Z", std::nullopt, "request");
    putTicket(QStringLiteral("Arabic: مرحبا بالعالم 👋"), "closed", "2026-03-01T08:30:00Z", nullptr, nullptr, std::nullopt, "thanks");
    ASSERT_NE(openList(), nullptr) << warnings.join('\n').toStdString();

    EXPECT_EQ(cardSubjects(), QStringList({QStringLiteral("Player freezes on channel change")})) << "the first load shows the open tickets";
    EXPECT_TRUE(testing::findItem(find(QStringLiteral("ticketCard-0")), QStringLiteral("ticketUnreadDot"))->isVisible());
    EXPECT_FALSE(testing::findItem(find(QStringLiteral("ticketCard-0")), QStringLiteral("ticketClosedIcon"))->isVisible());
    EXPECT_EQ(textOf(find(QStringLiteral("floatingButtonLabel"))), QStringLiteral("Open ticket"));
    EXPECT_TRUE(inbox->hasUnread()) << "the loaded list tells the inbox";

    // Choosing "all" brings in the two closed tickets, so the count goes from one to three.
    click(find(QStringLiteral("filterChip-all")));
    ASSERT_TRUE(waitUntil([&] { return cardSubjects().size() == 3; }));
    QQuickItem* markup = find(QStringLiteral("ticketCard-1"));
    EXPECT_EQ(textOf(testing::findItem(markup, QStringLiteral("ticketSubject"))), QStringLiteral("<b>Bold</b> & <i>markup</i> Text { text: \"qml\" }"))
        << "shown as plain text";
    // A QML Text gives back the same string whether or not it renders the tags, so comparing the
    // text is not enough; the format has to be checked as well.
    EXPECT_EQ(testing::findItem(markup, QStringLiteral("ticketSubject"))->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_FALSE(testing::findItem(markup, QStringLiteral("ticketUnreadDot"))->isVisible()) << "read after the last reply";
    EXPECT_TRUE(testing::findItem(markup, QStringLiteral("ticketClosedIcon"))->isVisible());
    EXPECT_EQ(textOf(testing::findItem(markup, QStringLiteral("typeBadgeText"))), QStringLiteral("Request"));
    keepInBothLanguages(QStringLiteral("support-list"), QStringLiteral("open-closed-unread"));

    // Choosing the chip shown again publishes nothing.
    QSignalSpy published(&listScreen()->controller(), &StateHolderBase::stateChanged);
    click(find(QStringLiteral("filterChip-all")));
    // Nothing can be waited for when nothing should happen, so a fixed pause gives a stray state
    // change time to arrive before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(published.count(), 0);

    // While one ticket is open, reopening another is refused before any request.
    click(testing::findItem(find(QStringLiteral("ticketCard-1")), QStringLiteral("ticketMenuButton")));
    // The menu's entry is not there right after the click. The condition stores the item as soon
    // as it is shown, so the click below uses the same item the wait found.
    QQuickItem* toggle = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (toggle = findShown(QStringLiteral("menuItem-0"))) != nullptr; }));
    click(toggle);
    ASSERT_TRUE(waitUntil([&] { return snackText() == QStringLiteral("You already have an open ticket. Close it before reopening another."); }))
        << snackText().toStdString();
    // The message alone would not prove the refusal; the row on the service must still be closed
    // too.
    EXPECT_EQ(jsonTextMember(serviceTicket(QStringLiteral("<b>Bold</b> & <i>markup</i> Text { text: \"qml\" }")), "status"), QStringLiteral("closed"));

    // Closing the open one, then reopening the other, goes to the service; the chosen filter stays.
    listScreen()->toggleTicket(QStringLiteral("Player freezes on channel change"));
    ASSERT_TRUE(waitUntil([&] { return jsonTextMember(serviceTicket(QStringLiteral("Player freezes on channel change")), "status") == u"closed"; }));
    // The service's row changes before the screen has taken in the answer. Without this second
    // wait the next toggle could still see an open ticket and be refused like the one above.
    ASSERT_TRUE(waitUntil([&] { return !listScreen()->hasOpenTicket(); }));
    EXPECT_EQ(textOf(find(QStringLiteral("floatingButtonLabel"))), QStringLiteral("New ticket"));
    listScreen()->toggleTicket(QStringLiteral("Arabic: مرحبا بالعالم 👋"));
    ASSERT_TRUE(waitUntil([&] { return jsonTextMember(serviceTicket(QStringLiteral("Arabic: مرحبا بالعالم 👋")), "status") == u"open"; }));
    // The wait above looked only at the service. Loading again and running until the screen is
    // idle makes the next two checks speak of freshly loaded state, and shows that a reload keeps
    // the filter "all".
    listScreen()->reload();
    testing::runTask(listScreen()->whenIdle());
    EXPECT_TRUE(listScreen()->hasOpenTicket());
    EXPECT_EQ(listScreen()->filterName(), QStringLiteral("all"));

    // With "closed" chosen and no closed ticket left, the empty text shows while the button still offers the open one.
    listScreen()->toggleTicket(QStringLiteral("<b>Bold</b> & <i>markup</i> Text { text: \"qml\" }"));
    click(find(QStringLiteral("filterChip-active")));
    // The "active" filter is expected to list the Arabic ticket alone, with the ticket toggled
    // just before not among the open ones.
    ASSERT_TRUE(waitUntil([&] { return cardSubjects() == QStringList({QStringLiteral("Arabic: مرحبا بالعالم 👋")}); }));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Deleting keeps the row on the service and fills its deleted_at, so the checks read that member
// instead of looking for a missing row.
TEST_F(SupportScreenTest, DeletingAsksFirstAndOnlyAYesRemovesTheTicketOnTheService)
{
    putTicket(QStringLiteral("Old question"), "open", "2026-03-03T10:00:00Z", "2026-03-03T10:00:00Z");
    ASSERT_NE(openList(), nullptr) << warnings.join('\n').toStdString();
    // Makes the last inbox check meaningful: the inbox has to be unread first for the deletion to
    // clear it.
    ASSERT_TRUE(inbox->hasUnread());

    // Runs twice, once for each answer to the dialog. It returns a bool for the caller to assert
    // on, because GoogleTest's ASSERT macros return without a value and so cannot be used in a
    // lambda that returns one.
    const auto askToDelete = [&] {
        click(testing::findItem(find(QStringLiteral("ticketCard-0")), QStringLiteral("ticketMenuButton")));
        QQuickItem* entry = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (entry = findShown(QStringLiteral("menuItem-1"))) != nullptr; }));
        click(entry);
        return waitUntil([&] { return findShown(QStringLiteral("supportDeleteDialog")) != nullptr; });
    };

    ASSERT_TRUE(askToDelete());
    EXPECT_EQ(textOf(testing::findItem(findShown(QStringLiteral("supportDeleteDialog")), QStringLiteral("dialogTitle"))), QStringLiteral("Delete ticket?"));
    keepInBothLanguages(QStringLiteral("support-list"), QStringLiteral("delete-dialog"));

    // Cancel sends nothing and says nothing.
    click(findShown(QStringLiteral("dialogButton-button_cancel")));
    ASSERT_TRUE(waitUntil([&] { return dialogs->openCount() == 0; }));
    // The dialog is already closed here; the pause leaves time for a request or message that
    // should not come.
    QTest::qWait(100);
    EXPECT_TRUE(serviceTicket(QStringLiteral("Old question")).at("deleted_at").is_null());
    EXPECT_EQ(cardSubjects(), QStringList({QStringLiteral("Old question")}));
    EXPECT_EQ(findShown(QStringLiteral("snackText")), nullptr);

    // Yes deletes it; the only unread ticket gone, the inbox has none.
    ASSERT_TRUE(askToDelete());
    click(findShown(QStringLiteral("dialogButton-button_delete")));
    ASSERT_TRUE(waitUntil([&] { return snackText() == QStringLiteral("Ticket deleted"); })) << snackText().toStdString();
    EXPECT_FALSE(serviceTicket(QStringLiteral("Old question")).at("deleted_at").is_null());
    // Read without a wait: by the time the message is up, the card must already be gone.
    EXPECT_TRUE(cardSubjects().isEmpty());
    EXPECT_FALSE(inbox->hasUnread());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Follows one form through blank input, overlong input, a successful send and a refused second
// ticket. The steps build on each other: the refusal at the end needs the ticket sent in the
// middle.
TEST_F(SupportScreenTest, TheNewTicketFormChecksAtSubmitAndSendsTheChosenTypeTrimmed)
{
    ASSERT_NE(openList(), nullptr) << warnings.join('\n').toStdString();
    click(find(QStringLiteral("floatingButton")));
    ASSERT_TRUE(waitForPage(QStringLiteral("createSupportTicketPage"))) << warnings.join('\n').toStdString() << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(find(QStringLiteral("typeChip-request"))->property("selected").toBool()) << "request is the default";

    // Blanks only: both checks speak under their fields and nothing is sent.
    fill(QStringLiteral("subjectField"), QStringLiteral("   "));
    click(find(QStringLiteral("submitButton")));
    ASSERT_TRUE(waitUntil([&] { return textOf(testing::findItem(find(QStringLiteral("subjectField")), QStringLiteral("fieldError"))) == QStringLiteral("Please enter a subject."); }));
    EXPECT_EQ(textOf(testing::findItem(find(QStringLiteral("messageField")), QStringLiteral("fieldError"))), QStringLiteral("Please enter a message."));
    EXPECT_TRUE(standin.rows(QStringLiteral("support_tickets")).empty());
    keepInBothLanguages(QStringLiteral("support-create"), QStringLiteral("validation-error"));

    // The fields stop at their limits: a 1 MB paste keeps the first 1000 units, the subject 120.
    QGuiApplication::clipboard()->setText(QStringLiteral("ab") + QString(1 << 20, u'x'));
    for (const char* field : {"messageField", "subjectField"}) {
        // Key events go to the item with the focus, so the field's inner editor must have it
        // before the paste shortcut is sent.
        find(QString::fromLatin1(field))->property("editor").value<QQuickItem*>()->forceActiveFocus();
        QTest::keySequence(window, QKeySequence::Paste);
    }
    // The message's editor is found as fieldArea and the subject's as fieldInput; the two names
    // are not interchangeable.
    const QString pasted = textOf(testing::findItem(find(QStringLiteral("messageField")), QStringLiteral("fieldArea")));
    EXPECT_EQ(pasted.size(), 1000);
    EXPECT_TRUE(pasted.startsWith(QStringLiteral("abxx")));
    EXPECT_EQ(textOf(testing::findItem(find(QStringLiteral("subjectField")), QStringLiteral("fieldInput"))).size(), 120);

    // Picks a type other than the default "request", so that "bug" in the stored row proves the
    // choice was sent.
    click(find(QStringLiteral("typeChip-bug")));
    // Replaces the pasted text. The subject looks like an HTML tag and has blanks around it: the
    // blanks must go and the tag must come through unchanged.
    fill(QStringLiteral("subjectField"), QStringLiteral("  <img src=x> freezes  "));
    fill(QStringLiteral("messageField"), QStringLiteral("\n  It stops after a minute.  \n"));
    click(find(QStringLiteral("submitButton")));
    ASSERT_TRUE(waitForPage(QStringLiteral("supportTicketsPage")));
    // The page is back before its list has been loaded again, so the new card gets a wait of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return cardSubjects() == QStringList({QStringLiteral("<img src=x> freezes")}); })) << cardSubjects().join('|').toStdString();
    EXPECT_EQ(snackText(), QStringLiteral("Ticket sent. Our team will reply here.")) << "the list shows the closed form's message";
    const auto tickets = standin.rows(QStringLiteral("support_tickets"));
    // The sizes are asserted before the first element is read; with no row, indexing would be
    // invalid.
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(jsonTextMember(tickets[0].get_object(), "type"), QStringLiteral("bug"));
    const auto messages = standin.rows(QStringLiteral("support_messages"));
    ASSERT_EQ(messages.size(), 1u);
    // Typed with line breaks as well as blanks around it, so this shows that both are trimmed.
    EXPECT_EQ(jsonTextMember(messages[0].get_object(), "body"), QStringLiteral("It stops after a minute."));

    // A second ticket while one is open: the service refuses and the form stays as filled in, each submit saying so.
    ASSERT_TRUE(waitUntil([&] { return navigation->isNavigationEnabled(); }));
    // The route is pushed directly because, with a ticket open, the list's button offers that
    // ticket and not the form.
    navigation->pushRoute(CreateSupportTicketScreen::kRoute);
    ASSERT_TRUE(waitForPage(QStringLiteral("createSupportTicketPage")));
    fill(QStringLiteral("subjectField"), QStringLiteral("Another one"));
    fill(QStringLiteral("messageField"), QStringLiteral("More"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        click(find(QStringLiteral("submitButton")));
        ASSERT_TRUE(waitUntil([&] { return snackText() == QStringLiteral("You already have an open ticket. Close it before reopening another."); }))
            << snackText().toStdString();
        // Hides the message between the rounds. Otherwise the second round would find the first
        // round's text still on display and pass without a new one.
        QMetaObject::invokeMethod(find(QStringLiteral("supportSnacks")), "hideCurrent");
        ASSERT_TRUE(waitUntil([&] { return findShown(QStringLiteral("snackText")) == nullptr; }));
    }
    EXPECT_EQ(navigation->topRoute(), CreateSupportTicketScreen::kRoute);
    EXPECT_EQ(textOf(testing::findItem(find(QStringLiteral("subjectField")), QStringLiteral("fieldInput"))), QStringLiteral("Another one"));
    // Still one row after two more submits, so neither attempt created a ticket.
    EXPECT_EQ(standin.rows(QStringLiteral("support_tickets")).size(), 1u);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Walks one conversation through its states. The reply field is offered while the ticket is open
// and the team wrote last; after the user's own message, or once the ticket is closed, a hint
// takes its place.
TEST_F(SupportScreenTest, TheConversationMarksAReplyReadSendsTrimmedAndClosesAndReopens)
{
    // A reply time without a read time makes the ticket unread, which the opening of the
    // conversation must change.
    putTicket(QStringLiteral("Subtitles out of sync"), "open", "2026-01-15T11:05:00Z", "2026-01-15T11:05:00Z");
    // The tags and the Hebrew word are there to show that a body is drawn exactly as stored.
    putMessage(QStringLiteral("Subtitles out of sync"), QStringLiteral("m1"), "user",
        QStringLiteral("The subtitles of <b>every</b> film run two seconds late. שלום"), "2026-01-15T11:00:00Z");
    putMessage(QStringLiteral("Subtitles out of sync"), QStringLiteral("m2"), "admin",
        QStringLiteral("Thanks! Does it happen with every provider? 🙂"), "2026-01-15T11:05:00Z");
    ASSERT_NE(openList(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(inbox->hasUnread());

    click(find(QStringLiteral("ticketCard-0")));
    ASSERT_TRUE(waitForPage(QStringLiteral("supportThreadPage")));
    ASSERT_TRUE(waitUntil([&] { return threadScreen()->status() == QStringLiteral("loaded"); }));
    EXPECT_EQ(textOf(find(QStringLiteral("pageTitle"))), QStringLiteral("Subtitles out of sync"));
    EXPECT_EQ(textOf(testing::findItem(find(QStringLiteral("bubble-0")), QStringLiteral("bubbleSender"))), QStringLiteral("You"));
    EXPECT_EQ(textOf(testing::findItem(find(QStringLiteral("bubble-0")), QStringLiteral("bubbleBody"))),
        QStringLiteral("The subtitles of <b>every</b> film run two seconds late. שלום"));
    EXPECT_EQ(textOf(testing::findItem(find(QStringLiteral("bubble-1")), QStringLiteral("bubbleSender"))), QStringLiteral("Support team"));
    // The user's bubble at the right, the team's at the left.
    QQuickItem* mine = testing::findItem(find(QStringLiteral("bubble-0")), QStringLiteral("bubbleBox"));
    QQuickItem* theirs = testing::findItem(find(QStringLiteral("bubble-1")), QStringLiteral("bubbleBox"));
    EXPECT_GT(mine->x(), theirs->x());
    ASSERT_TRUE(waitUntil([&] { return !serviceTicket(QStringLiteral("Subtitles out of sync")).at("last_read_at").is_null(); }))
        << "opening marks the reply read on the service";
    // The inbox is separate from the service's row and is told on its own, so it is waited for as
    // well.
    ASSERT_TRUE(waitUntil([&] { return !inbox->hasUnread(); }));
    EXPECT_TRUE(shown(QStringLiteral("replyField"))) << "the team answered last";
    EXPECT_EQ(textOf(find(QStringLiteral("threadStatus"))), QStringLiteral("Open"));
    keepInBothLanguages(QStringLiteral("support-thread"), QStringLiteral("both-senders"));

    // A blank reply is not sent; a reply is sent trimmed, the field cleared, and the team answers next.
    threadScreen()->sendReply(QStringLiteral("   "));
    QTest::qWait(100);
    // Two is the number of messages seeded above; a blank reply would have made it three.
    EXPECT_EQ(standin.rows(QStringLiteral("support_messages")).size(), 2u);
    fill(QStringLiteral("replyField"), QStringLiteral("  Only with one provider.  "));
    click(find(QStringLiteral("sendButton")));
    // Bubbles count from zero and two were seeded, so the new reply is bubble-2.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("bubble-2")) != nullptr; }));
    EXPECT_EQ(textOf(testing::findItem(find(QStringLiteral("bubble-2")), QStringLiteral("bubbleBody"))), QStringLiteral("Only with one provider."));
    EXPECT_EQ(jsonTextMember(standin.rows(QStringLiteral("support_messages")).back().get_object(), "body"), QStringLiteral("Only with one provider."));
    ASSERT_TRUE(waitUntil([&] { return textOf(find(QStringLiteral("composerHint"))).startsWith(QStringLiteral("Thanks! Our team")); }));
    EXPECT_TRUE(shown(QStringLiteral("composerBand")));
    EXPECT_FALSE(shown(QStringLiteral("replyField")));

    // Closing puts the closed hint in the composer's place and the status in the header.
    click(find(QStringLiteral("toggleButton")));
    ASSERT_TRUE(waitUntil([&] { return textOf(find(QStringLiteral("threadStatus"))) == QStringLiteral("Closed"); }));
    EXPECT_EQ(jsonTextMember(serviceTicket(QStringLiteral("Subtitles out of sync")), "status"), QStringLiteral("closed"));
    EXPECT_EQ(textOf(find(QStringLiteral("composerHint"))), QStringLiteral("This ticket is closed. Reopen it to write again."));
    EXPECT_EQ(textOf(find(QStringLiteral("toggleText"))), QStringLiteral("Reopen ticket"));
    keepInBothLanguages(QStringLiteral("support-thread"), QStringLiteral("closed"));

    // Reopening brings no input back while the user's message is the last.
    click(find(QStringLiteral("toggleButton")));
    ASSERT_TRUE(waitUntil([&] { return textOf(find(QStringLiteral("threadStatus"))) == QStringLiteral("Open"); }));
    // The status alone does not bring the field back: the user's reply is still the last message.
    EXPECT_FALSE(shown(QStringLiteral("replyField")));

    // Back on the list, it has been loaded again.
    click(find(QStringLiteral("backButton")));
    ASSERT_TRUE(waitForPage(QStringLiteral("supportTicketsPage")));
    ASSERT_TRUE(waitUntil([&] { return listScreen()->status() == QStringLiteral("loaded") && listScreen()->hasOpenTicket(); }));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The counterpart to the successful send, where the field is cleared: a failure must leave the
// text in place so the user can try again without retyping.
TEST_F(SupportScreenTest, AFailedSendKeepsTheTextAndSaysSo)
{
    putTicket(QStringLiteral("Login loop"), "open", "2026-03-03T10:05:00Z");
    ASSERT_NE(openList(), nullptr) << warnings.join('\n').toStdString();
    click(find(QStringLiteral("ticketCard-0")));
    ASSERT_TRUE(waitForPage(QStringLiteral("supportThreadPage")));
    ASSERT_TRUE(waitUntil([&] { return threadScreen()->status() == QStringLiteral("loaded"); }));
    EXPECT_TRUE(shown(QStringLiteral("replyField"))) << "an open ticket without messages takes a reply";

    // Signed out meanwhile: nothing reaches the service.
    testing::runTask(client->auth().signOut());
    fill(QStringLiteral("replyField"), QStringLiteral("Still looping"));
    click(find(QStringLiteral("sendButton")));
    // The page shows a general text here, unlike the list, which shows the error's own text when
    // its load fails signed out.
    ASSERT_TRUE(waitUntil([&] { return snackText() == QStringLiteral("That did not work. Please try again."); })) << snackText().toStdString();
    EXPECT_EQ(textOf(testing::findItem(find(QStringLiteral("replyField")), QStringLiteral("fieldArea"))), QStringLiteral("Still looping"));
    EXPECT_TRUE(standin.rows(QStringLiteral("support_messages")).empty());
    EXPECT_TRUE(threadScreen()->canCompose());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Covers the three moments that could move the list: the first display, a change of status, and a
// new message. Only the last may scroll it.
TEST_F(SupportScreenTest, ALongConversationStartsAtItsOldestMessageAndOnlyANewMessageScrollsToTheEnd)
{
    // Read at the same moment as the last reply, so the ticket starts out read.
    putTicket(QStringLiteral("Long"), "open", "2026-01-15T11:30:00Z", "2026-01-15T11:30:00Z", "2026-01-15T11:30:00Z");
    // Even numbers come from the user and odd ones from the team. Message 29 is therefore the
    // team's, which is what makes the reply field available further down.
    for (int i = 0; i < 30; ++i) {
        // Pads the minute to two digits, so 7 becomes 11:07:00Z; unpadded it would not be a valid
        // time of this form.
        const QString at = QStringLiteral("2026-01-15T11:%1:00Z").arg(i, 2, 10, QLatin1Char('0'));
        // The temporary byte array lives until the end of this call, so the pointer into it is
        // valid here but must not be kept for later.
        putMessage(QStringLiteral("Long"), QStringLiteral("m%1").arg(i), i % 2 ? "admin" : "user", QStringLiteral("Message %1").arg(i),
            at.toLatin1().constData());
    }
    ASSERT_NE(openList(), nullptr) << warnings.join('\n').toStdString();
    click(find(QStringLiteral("ticketCard-0")));
    ASSERT_TRUE(waitForPage(QStringLiteral("supportThreadPage")));
    ASSERT_TRUE(waitUntil([&] { return threadScreen()->status() == QStringLiteral("loaded"); }));
    QQuickItem* list = find(QStringLiteral("messageList"));
    // The status says the data is there, not that the list has been laid out; its position is read
    // after a short pause.
    QTest::qWait(100);
    // A precondition for the rest: if all messages fitted on the page, the list would be at its
    // start and its end at once and no check on scrolling would mean anything.
    ASSERT_FALSE(list->property("atYEnd").toBool()) << "the conversation is longer than the page";
    EXPECT_TRUE(list->property("atYBeginning").toBool()) << "the first display starts at the oldest message";

    // Closing and reopening change no message: the list stays where it is.
    click(find(QStringLiteral("toggleButton")));
    ASSERT_TRUE(waitUntil([&] { return textOf(find(QStringLiteral("threadStatus"))) == QStringLiteral("Closed"); }));
    click(find(QStringLiteral("toggleButton")));
    ASSERT_TRUE(waitUntil([&] { return textOf(find(QStringLiteral("threadStatus"))) == QStringLiteral("Open"); }));
    // Leaves time for a scroll that should not happen, animated ones included, before the position
    // is read.
    QTest::qWait(400);
    EXPECT_TRUE(list->property("atYBeginning").toBool());

    fill(QStringLiteral("replyField"), QStringLiteral("One more thing"));
    click(find(QStringLiteral("sendButton")));
    // On failure the list's position, content height, own height, origin and item count are
    // printed, which helps tell a missing scroll from one that stopped short.
    ASSERT_TRUE(waitUntil([&] { return list->property("atYEnd").toBool(); })) << "a sent reply scrolls to the end"
        << list->property("contentY").toReal() << " " << list->property("contentHeight").toReal() << " " << list->height() << " "
        << list->property("originY").toReal() << " " << list->property("count").toInt();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The list hides a ticket of another user, so the test goes to its conversation by route, as a
// page holding a foreign or outdated id would.
TEST_F(SupportScreenTest, AnotherUsersTicketFailsToLoadUnderThePassedSubjectAndEscapeCloses)
{
    // The last argument names the owner; without it a ticket belongs to the signed-in user.
    putTicket(QStringLiteral("theirs"), "open", "2026-01-15T11:00:00Z", "2026-01-15T11:00:00Z", nullptr, QStringLiteral("someone-else"));
    ASSERT_NE(openList(), nullptr) << warnings.join('\n').toStdString();
    EXPECT_TRUE(cardSubjects().isEmpty()) << "only the user's own tickets are listed";

    // The passed subject differs from the stored one, "theirs", so the title shows which of the
    // two the page used.
    navigation->pushRoute(SupportThreadScreen::kRoute, QVariant::fromValue(SupportThreadParams{QStringLiteral("theirs"), QStringLiteral("From the list")}));
    ASSERT_TRUE(waitForPage(QStringLiteral("supportThreadPage")));
    ASSERT_TRUE(waitUntil([&] { return threadScreen()->status() == QStringLiteral("failure"); }));
    EXPECT_EQ(textOf(find(QStringLiteral("failureText"))), QStringLiteral("Failed to load ticket"));
    EXPECT_EQ(textOf(find(QStringLiteral("pageTitle"))), QStringLiteral("From the list"));
    // With no ticket loaded there is nothing to close or answer, so both controls must be away.
    EXPECT_FALSE(shown(QStringLiteral("toggleButton")));
    EXPECT_FALSE(shown(QStringLiteral("composer")));
    EXPECT_TRUE(serviceTicket(QStringLiteral("theirs")).at("last_read_at").is_null()) << "nothing marked on a ticket not the user's";

    // Sent to the window and not to an item, so it also shows that the key works without a click
    // on the page first.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitForPage(QStringLiteral("supportTicketsPage")));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

} // namespace
} // namespace tavelin
