/*
 * Runs the accounts screen through its real QML in a shown window: clicks and key presses go in,
 * and the checks read properties of items looked up by object name. A test first seeds accounts
 * and prepares the fake servers, then calls openPage(), which loads the window, navigates and
 * waits for the list. Answers, transitions and dialogs need turns of the event loop, so a wait
 * usually stands between an action and its checks. QML warnings gather in one list, which several
 * tests require to be empty at their end, and states worth seeing are kept as screenshots when
 * these are wanted.
 */
#include "app/helpdesk/list/support_tickets_screen.h"
#include "app/kit/support/support_unread_mark.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "tests/accounts/accounts_screen_fixture.h"
#include "tests/support/quick_items.h"
#include "tests/support/screenshots.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::AccountsWorld;
using testing::findItem;
using testing::runTask;
using testing::ScriptedResponse;
using testing::waitUntil;

// Finds the QML beside this source file through __FILE__, so the source tree must be present when
// the tests run. A relative __FILE__ would be resolved against the working directory.
QUrl testQml(const char* name)
{
    return QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("qml/") + QString::fromLatin1(name)));
}

// The panel's expiry as it sends it: seconds since the epoch, as text.
QByteArray expiryInDays(int days)
{
    // The quotes belong to the value, since it is placed in the JSON as it stands. The LL suffix
    // makes the product 64 bits wide: 3 days add 259200 seconds, while a plain int would overflow
    // beyond 24855 days.
    return '"' + QByteArray::number(QDateTime::currentSecsSinceEpoch() + days * 86400LL) + '"';
}

// The accounts page in a window with the app's navigator and dialogs, over
// the real controller, the service stand-in and providers on loopback.
class AccountsScreenTest : public ::testing::Test {
protected:
    // The fixture's constructor has already reset and filled the locator, so this only adds what
    // the visible page needs on top. The theme has to be registered before the engine loads any
    // QML that uses it.
    void SetUp() override
    {
        ASSERT_TRUE(app.world.started);
        ServiceLocator& locator = ServiceLocator::instance();
        registerRecordReader<ThemePrefs>(locator);
        auto variants = std::make_shared<ThemeVariantModel>(std::make_shared<ThemePrefsStore>(app.world.logger, app.world.boxes.opener));
        theme = std::make_shared<AppTheme>(variants);
        locator.registerSingleton<AppTheme>(theme);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // QML errors such as a failed binding do not fail a test by themselves. Collected here,
        // they can be asserted on and printed when the page does not open.
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    }
    void TearDown() override
    {
        // Route overrides are static in HttpClient and would carry over into the next test of the
        // process.
        engine.clearComponentCache();
        HttpClient::clearRouteOverrides();
    }

    // The window, with the accounts page shown and its list loaded.
    QQuickItem* openPage()
    {
        // A QML file that fails to load leaves no root object. The null returned then reaches the
        // caller's assertion, which prints the collected warnings as the reason.
        engine.load(testQml("AccountsTestWindow.qml"));
        if (engine.rootObjects().isEmpty()) return nullptr;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // Key events need an active window, so activation is requested and waited for. The result
        // is ignored on purpose: a window that does not become active does not end the test here.
        window->requestActivate();
        (void)QTest::qWaitForWindowActive(window);
        app.navigation->goAsRootRoute(AccountsScreen::kRoute);
        if (!waitUntil([&] { return pageNamed("accountManagementPage"); })) return nullptr;
        // The view starts the page in this fixture, so follow() is enough to record its snack
        // bars. startTop() is meant for a page without a window.
        screen = app.follow(qobject_cast<AccountsScreen*>(app.navigation->topPage()->controller()));
        if (!screen || !app.loaded(screen)) return nullptr;
        // Without this the first click of a test could fall into the transition and be lost.
        settle();
        return currentPage();
    }
    // False while there is no current page, which lets it serve as a wait condition from the
    // moment the window exists.
    bool pageNamed(const char* name) const { return currentPage() && currentPage()->objectName() == QString::fromLatin1(name); }
    // The navigator takes no clicks while its transition runs.
    void settle()
    {
        // Once the navigator is no longer busy, the further 50 ms let events that are still queued
        // be handled.
        waitUntil([&] { return !window->findChild<QQuickItem*>(QStringLiteral("navigator"))->property("busy").toBool(); });
        QTest::qWait(50);
    }
    // Looked up afresh on each call, because navigation replaces the current item. An item kept
    // from before a navigation may belong to a page that is gone.
    QQuickItem* currentPage() const
    {
        auto* navigator = window ? window->findChild<QQuickItem*>(QStringLiteral("navigator")) : nullptr;
        return navigator ? navigator->property("currentItem").value<QQuickItem*>() : nullptr;
    }
    QQuickItem* find(const QString& name) const { return findItem(currentPage(), name); }
    // Dialogs are not children of the current page, so they are searched for from the window's
    // content item.
    QQuickItem* findInWindow(const QString& name) const { return findItem(window->contentItem(), name); }
    // Cards repeat the same object names inside, and only the card itself carries the account id.
    // The search therefore goes to the card first and then within it; a single search by name
    // could land in another account's card.
    QQuickItem* inCard(const QString& accountId, const QString& name) const
    {
        return findItem(find(QStringLiteral("accountCard-") + accountId), name);
    }
    // The same two steps as for cards: each field names its editor fieldInput, and only the outer
    // item tells the fields apart.
    QQuickItem* fieldInput(const QString& field) const
    {
        return findItem(find(QStringLiteral("field-") + field), QStringLiteral("fieldInput"));
    }
    // A missing and a hidden error item both read as an empty string, so one isEmpty() check means
    // that the user sees no message.
    QString fieldError(const QString& field) const
    {
        QQuickItem* error = findItem(find(QStringLiteral("field-") + field), QStringLiteral("fieldError"));
        return error && error->isVisible() ? error->property("text").toString() : QString();
    }
    // Sends a real mouse event to the item's centre in window coordinates, so whatever lies on top
    // there receives it. The assertions leave only this helper on failure, not the test that
    // called it.
    void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString();
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Gives the field focus and sends one key per character. The text must fit Latin-1, and
    // nothing is erased first, so tests that retype a value empty the field beforehand. With an
    // empty text it merely moves the focus.
    void type(const QString& field, const QString& text)
    {
        QQuickItem* input = fieldInput(field);
        ASSERT_NE(input, nullptr);
        input->forceActiveFocus(Qt::TabFocusReason);
        for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    }
    void resize(int width, int height)
    {
        window->resize(width, height);
        // The page follows the window's size later than the window itself, so both widths must
        // have arrived before any geometry is measured.
        waitUntil([&] { return window->width() == width && currentPage()->width() == width; });
        QTest::qWait(50);
    }
    QColor errorColour() const { return theme->scheme().value(QStringLiteral("error")).value<QColor>(); }
    // Does nothing unless screenshots are wanted; then an empty result counts as a failure. The
    // language only labels the picture: the test has to switch the translator itself.
    void keep(const QString& state, const QString& language = QStringLiteral("en-US"))
    {
        if (testing::screenshotsWanted()) EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("accounts"), state, language).isEmpty());
    }

    // Home and login are really shown in this fixture, so their routes get a stub page from the
    // test's own QML folder.
    testing::AccountsScreenFixture app{testQml("AccountsStubPage.qml")};
    std::shared_ptr<AppTheme> theme;
    // Declared after app, so the engine and the items it made are destroyed first, while the
    // services they use are still registered.
    QQmlApplicationEngine engine;
    // Neither this nor screen is owned here: the window belongs to the engine and the screen to
    // its page.
    QQuickWindow* window = nullptr;
    AccountsScreen* screen = nullptr;
    QStringList warnings;
};

// Checks geometry on both sides of the 900 pixel limit, with 1280 as the wide case and 860 as the
// narrow one.
TEST_F(AccountsScreenTest, TheEmptyScreenStandsSideBySideAndStacksWhenNarrow)
{
    ASSERT_NE(openPage(), nullptr) << warnings.join('\n').toStdString();
    QQuickItem* form = find(QStringLiteral("formPane"));
    QQuickItem* saved = find(QStringLiteral("savedAccountsPane"));
    QQuickItem* row = find(QStringLiteral("accountsRow"));
    ASSERT_TRUE(form && saved && row);
    EXPECT_TRUE(find(QStringLiteral("accountsEmpty"))->isVisible());
    EXPECT_EQ(find(QStringLiteral("accountCards"))->childItems().size(), 1) << "only the repeater, no card";
    EXPECT_FALSE(find(QStringLiteral("supportButton"))->isVisible()) << "this world has no support page to lead to";
    EXPECT_FALSE(find(QStringLiteral("busyOverlay"))->isVisible());

    // 1280 wide: 45 : 55 side by side, the row at its 1200 limit, centred.
    EXPECT_DOUBLE_EQ(row->width(), 1200);
    // (1280 - 1200) / 2 leaves 40 pixels on each side.
    EXPECT_DOUBLE_EQ(row->x(), (1280 - 1200) / 2.0);
    EXPECT_EQ(form->y(), saved->y());
    // The ratio is about 0.818. Comparing the panes with each other, and not with the row, keeps
    // the gap between them out of the sum.
    EXPECT_NEAR(form->width() / saved->width(), 45.0 / 55.0, 0.001);
    EXPECT_GT(saved->x(), form->x() + form->width());
    keep(QStringLiteral("empty"));

    // Below 900 the form stands above the list.
    resize(860, 820);
    // Stacked panes share one width and one left edge; the strict comparison of y also demands a
    // gap between them.
    EXPECT_DOUBLE_EQ(form->width(), saved->width());
    EXPECT_EQ(form->x(), saved->x());
    EXPECT_GT(saved->y(), form->y() + form->height());
    keep(QStringLiteral("empty"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(AccountsScreenTest, TheActiveCardAndEachPanelsLineStatusAreShown)
{
    testing::FakeXtreamPanel::Account expiring{AccountsWorld::kPanelUser, AccountsWorld::kPanelPassword};
    expiring.expDate = expiryInDays(3);
    // The inner quotes make it a JSON string, as with the expiry. The card later reads 1 of 2; the
    // limit of 2 is not set in this test.
    expiring.activeCons = "\"1\"";
    app.world.panel.addAccount(expiring);
    testing::FakeXtreamPanel::Account banned{QStringLiteral("carol"), QStringLiteral("pw")};
    banned.status = "\"Banned\"";
    // The date lies 40 days ahead, yet the card is expected to say "Expired on" in the error
    // colour: a banned line counts as lapsed whatever its date.
    banned.expDate = expiryInDays(40);
    app.world.panel.addAccount(banned);

    const ProviderAccount living = app.world.seed(QStringLiteral("Living room"), app.world.panelEndpoint());
    const ProviderAccount old = app.world.seed(
        QStringLiteral("Old line"), ProviderEndpoint(QStringLiteral("carol"), QStringLiteral("pw"), AccountsWorld::kPanelUrl, AccountSourceType::xtream));
    const ProviderAccount lists = app.world.seed(QStringLiteral("Kitchen playlist"), app.world.playlistEndpoint());
    app.world.seed(QStringLiteral("Portal"), app.world.portalEndpoint());
    // Selected before the page opens, so the first load already knows the playlist as the active
    // account.
    ASSERT_TRUE(runTask(app.world.selectAccount->call(lists.id())).isSuccess());

    ASSERT_NE(openPage(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_EQ(screen->accounts()->rowCount(), 4);
    // The list is loaded before the panels have answered, so the expiry lines come later and are
    // awaited for both panel accounts.
    ASSERT_TRUE(waitUntil([&] { return inCard(living.id(), QStringLiteral("expiryLine")) && inCard(living.id(), QStringLiteral("expiryLine"))->isVisible()
                                           && inCard(old.id(), QStringLiteral("expiryLine"))->isVisible(); }));

    // The playlist was used last: it alone is the active card.
    EXPECT_TRUE(inCard(lists.id(), QStringLiteral("activeBadge"))->isVisible());
    EXPECT_TRUE(inCard(lists.id(), QStringLiteral("activeBar"))->isVisible());
    // The border is a grouped property and therefore an object of its own, which is why its colour
    // is read in two steps.
    EXPECT_EQ(inCard(lists.id(), QStringLiteral("cardBackground"))->property("border").value<QObject*>()->property("color").value<QColor>(),
        theme->colors().value(QStringLiteral("accent")).value<QColor>());
    EXPECT_FALSE(inCard(living.id(), QStringLiteral("activeBadge"))->isVisible());
    EXPECT_FALSE(inCard(living.id(), QStringLiteral("activeBar"))->isVisible());

    QQuickItem* expiry = inCard(living.id(), QStringLiteral("expiryLine"));
    // Only the ending is compared, because the date in front of it depends on the day of the run.
    // Three days left is still shown without the error colour.
    EXPECT_TRUE(expiry->property("text").toString().endsWith(QStringLiteral("(in 3 days)"))) << expiry->property("text").toString().toStdString();
    EXPECT_NE(expiry->property("color").value<QColor>(), errorColour());
    EXPECT_EQ(inCard(living.id(), QStringLiteral("connectionsLine"))->property("text").toString(), QStringLiteral("Connections: 1 of 2"));
    QQuickItem* lapsed = inCard(old.id(), QStringLiteral("expiryLine"));
    EXPECT_TRUE(lapsed->property("text").toString().startsWith(QStringLiteral("Expired on "))) << lapsed->property("text").toString().toStdString();
    EXPECT_EQ(lapsed->property("color").value<QColor>(), errorColour());
    EXPECT_FALSE(inCard(lists.id(), QStringLiteral("panelInfoLine"))->isVisible()) << "playlists have no line status";
    // A panel shows its user and its host with the port, a playlist only its host; the scheme is
    // left out in both.
    EXPECT_EQ(inCard(living.id(), QStringLiteral("cardAddress"))->property("text").toString(), QStringLiteral("alice · panel.example:8080"));
    EXPECT_EQ(inCard(lists.id(), QStringLiteral("cardAddress"))->property("text").toString(), QStringLiteral("lists.example"));

    keep(QStringLiteral("expiring"));
    app.world.translator->setLocale(QStringLiteral("de_DE"));
    // The open page has to take up the new language by itself, without being loaded again, so the
    // test waits for the German text before the picture is taken.
    ASSERT_TRUE(waitUntil([&] { return inCard(living.id(), QStringLiteral("expiryLine"))->property("text").toString().startsWith(u"Läuft"); }));
    keep(QStringLiteral("expiring"), QStringLiteral("de-DE"));
    app.world.translator->setLocale(QStringLiteral("en_US"));
    resize(860, 1000);
    keep(QStringLiteral("expiring"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// One page goes through all four forms in turn: typed panel fields, a pasted address, an edited
// portal and the separate add page. Each part relies on the state the part before it left behind.
TEST_F(AccountsScreenTest, TheFormSaysWhatIsWrongUnderTheFieldInEachMode)
{
    const ProviderAccount portal = app.world.seed(QStringLiteral("Portal"), app.world.portalEndpoint());
    ASSERT_NE(openPage(), nullptr) << warnings.join('\n').toStdString();

    // Typed panel fields: an address without a dot.
    type(QStringLiteral("username"), AccountsWorld::kPanelUser);
    type(QStringLiteral("password"), AccountsWorld::kPanelPassword);
    type(QStringLiteral("serverUrl"), QStringLiteral("mypanel"));
    click(find(QStringLiteral("saveButton")));
    // The submit runs asynchronously after the click, so the message is awaited. The snack bar
    // must then carry the same text as the field.
    ASSERT_TRUE(waitUntil([&] { return !fieldError(QStringLiteral("serverUrl")).isEmpty(); }));
    EXPECT_EQ(fieldError(QStringLiteral("serverUrl")), app.world.translator->t(QStringLiteral("validation_server_url_invalid")));
    EXPECT_TRUE(findItem(currentPage(), QStringLiteral("snackText"))->property("text").toString() == fieldError(QStringLiteral("serverUrl")));
    keep(QStringLiteral("form-panel-error"));

    // Enter in the password field saves, once the address is right.
    fieldInput(QStringLiteral("serverUrl"))->setProperty("text", QString());
    // The wrong address was emptied through the property, which types no key, so the right one
    // starts from a blank field.
    type(QStringLiteral("serverUrl"), QStringLiteral("panel.example:8080"));
    EXPECT_TRUE(fieldError(QStringLiteral("serverUrl")).isEmpty()) << "typing takes the message away";
    type(QStringLiteral("password"), QString());
    // The call before typed nothing and only put the focus into the password field, which still
    // holds the password entered earlier.
    QTest::keyClick(window, Qt::Key_Return);
    // The seeded portal and the panel just saved make two rows.
    ASSERT_TRUE(waitUntil([&] { return screen->accounts()->rowCount() == 2; }));
    EXPECT_TRUE(fieldInput(QStringLiteral("username"))->property("text").toString().isEmpty()) << "the form is emptied";

    // A pasted address without a scheme.
    click(find(QStringLiteral("modeSegment-m3u")));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("field-m3uUrl"))->isVisible(); }));
    // In paste mode the single m3uUrl field takes the place of the typed address.
    EXPECT_FALSE(find(QStringLiteral("field-serverUrl"))->isVisible());
    type(QStringLiteral("m3uUrl"), QStringLiteral("lists.example/list.m3u"));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !fieldError(QStringLiteral("m3uUrl")).isEmpty(); }));
    EXPECT_EQ(fieldError(QStringLiteral("m3uUrl")), app.world.translator->t(QStringLiteral("validation_m3u_url_invalid")));
    keep(QStringLiteral("form-paste-error"));

    // An edited portal: its MAC address and portal address, no password.
    click(inCard(portal.id(), QStringLiteral("editButton")));
    ASSERT_TRUE(waitUntil([&] { return screen->isEditing(); }));
    EXPECT_EQ(app.navigation->topRoute(), AccountsScreen::kRoute) << "the edit button does not select the card";
    EXPECT_FALSE(find(QStringLiteral("field-password"))->isVisible());
    // The kind of a saved account is fixed, so there is no mode to choose while editing it.
    EXPECT_FALSE(find(QStringLiteral("inputModeSwitch"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("cancelEditButton"))->isVisible());
    EXPECT_EQ(fieldInput(QStringLiteral("username"))->property("text").toString(), AccountsWorld::kMac);
    fieldInput(QStringLiteral("username"))->setProperty("text", QString());
    type(QStringLiteral("username"), QStringLiteral("00-1A-79-12-34-56"));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !fieldError(QStringLiteral("username")).isEmpty(); }));
    // The MAC address has a field of its own in this form, so the message belongs under the user
    // name and not under the portal's address.
    EXPECT_EQ(fieldError(QStringLiteral("username")), app.world.translator->t(QStringLiteral("validation_mac_address_format")));
    keep(QStringLiteral("form-portal-error"));
    click(find(QStringLiteral("cancelEditButton")));
    ASSERT_TRUE(waitUntil([&] { return !screen->isEditing(); }));
    // Cancelling drops the loaded values too; the name field held the portal's name until then.
    EXPECT_TRUE(fieldInput(QStringLiteral("name"))->property("text").toString().isEmpty());

    // The add page: the same form alone, with hints.
    screen->openAddAccount();
    ASSERT_TRUE(waitUntil([&] { return pageNamed("addAccountPage"); }));
    // The page has its name before its transition is over, and the click below would be ignored
    // during that time. From here find() looks at the add page, while screen still points to the
    // list page.
    settle();
    EXPECT_TRUE(find(QStringLiteral("fieldHint")) != nullptr);
    click(find(QStringLiteral("addButton")));
    // Nothing was filled in, and the user name is the field that gets the message.
    ASSERT_TRUE(waitUntil([&] { return !fieldError(QStringLiteral("username")).isEmpty(); }));
    keep(QStringLiteral("add-page-error"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Shows that a select in progress blocks the rest of the page: the second click must neither
// change the choice nor open anything.
TEST_F(AccountsScreenTest, ACardClickOpensHomeWhileTheOverlayHoldsTheBody)
{
    app.world.listServer.on("/slow.m3u", [](const testing::RecordedRequest&) {
        ScriptedResponse slow = AccountsWorld::playlistOf(2);
        // The delay of 1500 ms keeps the content check going long enough for the overlay to be
        // seen and clicked.
        slow.headerDelay = Milliseconds(1500);
        return slow;
    });
    const ProviderAccount slow = app.world.seed(QStringLiteral("Slow list"), app.world.playlistEndpoint("/slow.m3u"));
    const ProviderAccount other = app.world.seed(QStringLiteral("Other"), app.world.playlistEndpoint());
    ASSERT_NE(openPage(), nullptr) << warnings.join('\n').toStdString();

    click(find(QStringLiteral("accountCard-") + slow.id()));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("busyOverlay"))->isVisible(); }));
    EXPECT_TRUE(find(QStringLiteral("busyIndicator"))->isVisible());
    keep(QStringLiteral("busy"));
    // The overlay takes the click meant for another card.
    click(find(QStringLiteral("accountCard-") + other.id()));
    // The longer limit leaves room for the delayed answer on top of the navigation.
    ASSERT_TRUE(waitUntil([&] { return pageNamed("page-home"); }, std::chrono::seconds(15)));
    EXPECT_EQ(app.navigation->routeNames(), QStringList{QStringLiteral("home")});
    // The first card's account is the selected one, which proves that the click on the other card
    // never reached it.
    EXPECT_EQ(app.world.selected()->id(), slow.id());
}

TEST_F(AccountsScreenTest, DeleteAndSignOutGoThroughTheirDialogs)
{
    const ProviderAccount panel = app.world.seed(QStringLiteral("Panel"), app.world.panelEndpoint());
    ASSERT_NE(openPage(), nullptr) << warnings.join('\n').toStdString();

    click(inCard(panel.id(), QStringLiteral("deleteButton")));
    ASSERT_TRUE(waitUntil([&] { return findInWindow(QStringLiteral("accountConfirmDialog")); }));
    EXPECT_EQ(findInWindow(QStringLiteral("dialogTitle"))->property("text").toString(), QStringLiteral("Delete account"));
    keep(QStringLiteral("delete-dialog"));
    click(findInWindow(QStringLiteral("dialogCancel")));
    // The dialog is gone from the window before the task behind it has finished, so whenIdle()
    // follows before the rows are counted.
    ASSERT_TRUE(waitUntil([&] { return !findInWindow(QStringLiteral("accountConfirmDialog")); }));
    runTask(screen->whenIdle());
    EXPECT_EQ(screen->accounts()->rowCount(), 1);
    EXPECT_EQ(app.navigation->topRoute(), AccountsScreen::kRoute) << "the delete button does not select the card";

    click(inCard(panel.id(), QStringLiteral("deleteButton")));
    ASSERT_TRUE(waitUntil([&] { return findInWindow(QStringLiteral("dialogConfirm")); }));
    click(findInWindow(QStringLiteral("dialogConfirm")));
    // The row goes only after the service has deleted the account, so it is awaited; the empty
    // notice then has its own wait.
    ASSERT_TRUE(waitUntil([&] { return screen->accounts()->rowCount() == 0; }));
    EXPECT_TRUE(app.world.listed().empty());
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("accountsEmpty"))->isVisible(); }));

    click(find(QStringLiteral("signOutButton")));
    ASSERT_TRUE(waitUntil([&] { return findInWindow(QStringLiteral("dialogConfirm")); }));
    click(findInWindow(QStringLiteral("dialogConfirm")));
    ASSERT_TRUE(waitUntil([&] { return pageNamed("page-login"); }));
    // Login is the only route left, so there is no accounts page to go back to.
    EXPECT_EQ(app.navigation->depth(), 1);
    EXPECT_EQ(app.signOut->calls, 1);
}

TEST_F(AccountsScreenTest, TheHeaderLeadsToSupportWithItsUnreadMarkOnceTheProgramHasThePage)
{
    // The support button shows only when its route exists, so the route is registered before the
    // page opens.
    app.navigation->registerRoutes({supportTicketsRoute()});
    StateHolder<bool> unread(false);
    // The mark is shared by the whole process. It listens to this holder and calls the function to
    // learn whether anything is unread.
    SupportUnreadMark::instance().follow(&unread, [&unread] { return unread.state(); });
    ASSERT_NE(openPage(), nullptr) << warnings.join('\n').toStdString();
    QQuickItem* button = find(QStringLiteral("supportButton"));
    ASSERT_TRUE(button->isVisible());
    QQuickItem* dot = findItem(button, QStringLiteral("supportUnreadDot"));
    ASSERT_NE(dot, nullptr);
    EXPECT_FALSE(dot->isVisible());
    unread.emitState(true);
    // Checked without a wait: the new state passes through the mark to the visible dot within
    // emitState().
    EXPECT_TRUE(dot->isVisible()) << "the mark follows the inbox live";
    keep(QStringLiteral("support-unread"));
    unread.emitState(false);
    EXPECT_FALSE(dot->isVisible());
    // The holder lives on this function's stack while the mark outlives the test, so the link is
    // cut before the holder goes.
    SupportUnreadMark::instance().follow(nullptr, {});
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

} // namespace
} // namespace tavelin
