#include "app/kit/config/feature_flags.h"
#include "tests/accounts/accounts_screen_fixture.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::AccountsWorld;
using testing::runTask;
using testing::ScriptedResponse;
using testing::waitUntil;

// The accounts screen's behaviour without a window: the form, the actions
// and the routes they lead to, over the real controller and providers.
class AccountsScreenFlowTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, while TearDown still runs.
    void SetUp() override { ASSERT_TRUE(app.world.started); }
    // The flags are one object for the whole process. The last test turns playlist mode off, and
    // without this reset a later test would find it still off.
    void TearDown() override { FeatureFlags::instance().reset(); }

    // Gives the started screen with its list loaded, or null when there is no page on top or the
    // load does not finish, so callers assert on the result before using it.
    AccountsScreen* open()
    {
        // Waiting for this task here would block, because it ends only when the route goes. A
        // QCoro task runs up to its first wait as soon as it is created, so the page is already on
        // top for startTop().
        runTaskLater(app.navigation->goAsRoot(AccountsScreen::kRoute));
        AccountsScreen* screen = app.startTop();
        if (screen && !app.loaded(screen)) return nullptr;
        return screen;
    }
    // Starts a navigation that completes only when its route goes.
    void runTaskLater(QCoro::Task<> task) { pending.push_back(std::move(task)); }
    // Returns after the submit has ended, so the snack bar, the field error and the busy flag read
    // afterwards are final.
    void submitAndWait(AccountsScreen* screen) { runTask(screen->submitTask()); }
    QString tr(const QString& key) const { return app.world.translator->t(key); }
    int providerRequests() const
    {
        return app.world.panelServer.requests().size() + app.world.listServer.requests().size() + app.world.portalServer.requests().size()
            + app.world.missing.requests().size();
    }

    // Declared before pending, so on destruction the kept tasks are let go first and the fixture
    // empties the service locator after that.
    testing::AccountsScreenFixture app;
    std::vector<QCoro::Task<>> pending;
};

// Bad input gets its message under the field and as a snack bar, and
// nothing is saved or sent to any provider.
TEST_F(AccountsScreenFlowTest, BadInputIsRefusedBeforeAnythingIsSent)
{
    AccountsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    struct Case {
        const char* label;
        AccountInputMode mode;
        QString serverUrl;
        QString m3uUrl;
        QString key;
        QString field;
    };
    // Each row gives both address fields, then the message key and the field expected to carry it.
    // A paste holding an address, a space and a second part is read as a portal with its MAC
    // address, so the dashed one fails on the MAC format and not on the address. The huge paste is
    // 21 characters of address plus 10000 more, 10021 in all.
    const std::vector<Case> cases = {
        {"blank address", AccountInputMode::manual, QStringLiteral("http://my panel.example"), {}, QStringLiteral("validation_address_has_spaces"),
            QStringLiteral("serverUrl")},
        {"no dot", AccountInputMode::manual, QStringLiteral("mypanel"), {}, QStringLiteral("validation_server_url_invalid"), QStringLiteral("serverUrl")},
        {"file", AccountInputMode::manual, QStringLiteral("file://panel.example/x"), {}, QStringLiteral("validation_url_scheme_unsupported"),
            QStringLiteral("serverUrl")},
        {"javascript", AccountInputMode::m3u, {}, QStringLiteral("javascript:alert(1)"), QStringLiteral("validation_url_scheme_unsupported"),
            QStringLiteral("m3uUrl")},
        {"no scheme", AccountInputMode::m3u, {}, QStringLiteral("lists.example/list.m3u"), QStringLiteral("validation_m3u_url_invalid"),
            QStringLiteral("m3uUrl")},
        {"dashed MAC", AccountInputMode::m3u, {}, QStringLiteral("http://portal.example/c/ 00-1A-79-12-34-56"),
            QStringLiteral("validation_mac_address_format"), QStringLiteral("m3uUrl")},
        {"huge paste", AccountInputMode::m3u, {}, QStringLiteral("http://lists.example/") + QString(10000, u'x'),
            QStringLiteral("validation_input_too_long"), QStringLiteral("m3uUrl")},
    };
    // Drops what was logged up to here, so the check after the loop speaks of the submits alone.
    // The provider logs need no clearing, as no account was seeded.
    app.world.standin.clearRequests();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clearing first keeps the message of the previous row from passing for this one's. User
        // name and password are the good ones in every row, which leaves the address as the only
        // cause of a refusal.
        screen->clearForm();
        screen->setInputMode(c.mode);
        screen->setUsernameField(AccountsWorld::kPanelUser);
        screen->setPasswordField(AccountsWorld::kPanelPassword);
        screen->setServerUrlField(c.serverUrl);
        screen->setM3uUrlField(c.m3uUrl);
        // Emptied right before the submit, so a size of 1 afterwards means exactly one message for
        // this row.
        app.snacks.clear();
        submitAndWait(screen);
        ASSERT_EQ(app.snacks.size(), 1);
        EXPECT_EQ(app.snacks[0].text, tr(c.key));
        EXPECT_EQ(app.snacks[0].tone, QStringLiteral("danger"));
        EXPECT_EQ(screen->fieldError(), c.field);
        EXPECT_EQ(screen->fieldErrorText(), tr(c.key));
        // A refusal ends the submit early, and the busy flag has to come down on that path too or
        // the form would stay locked.
        EXPECT_FALSE(screen->isPageBusy());
    }
    EXPECT_EQ(providerRequests(), 0);
    EXPECT_TRUE(app.world.standin.calls(QStringLiteral("create_account")).isEmpty());
    // Typing into the field takes its message away.
    screen->setM3uUrlField(QStringLiteral("http://lists.example/list.m3u"));
    // The last row left its error on m3uUrl, the very field that is typed into here.
    EXPECT_TRUE(screen->fieldError().isEmpty());
}

// A save creates the account first and checks its content afterwards. When that check fails the
// account already exists, so the form has to switch to editing it; otherwise the user's next
// submit would create a second copy.
TEST_F(AccountsScreenFlowTest, AfterASaveTheFormIsEmptyAndAFailedContentCheckEditsTheSavedAccount)
{
    AccountsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->setInputMode(AccountInputMode::m3u);
    screen->setM3uUrlField(app.world.playlistUrl());
    screen->setNameField(QStringLiteral("Lists"));
    submitAndWait(screen);
    ASSERT_FALSE(app.snacks.isEmpty());
    EXPECT_EQ(app.snacks.last().text, QStringLiteral("Account saved with 3 channels."));
    EXPECT_EQ(app.snacks.last().tone, QStringLiteral("success"));
    EXPECT_TRUE(screen->m3uUrlField().isEmpty());
    EXPECT_TRUE(screen->nameField().isEmpty());
    // The submit was made in m3u mode, so this shows that a successful save also puts the mode
    // back, not just the texts.
    EXPECT_EQ(screen->inputMode(), AccountInputMode::manual);
    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(screen->accounts()->rowCount(), 1);

    // The panel accepts the login but its content does not load.
    bool halfBroken = true;
    // The flag is captured by reference and read at each request, so flipping it later changes the
    // panel's answers without setting a new handler. The first body has only the login part, the
    // second adds the expiry date and the server details.
    app.world.panel.setHandler(QString(), [&halfBroken](const testing::RecordedRequest&) {
        return ScriptedResponse::json(halfBroken ? QByteArray(R"({"user_info":{"auth":1,"status":"Active"}})")
                                                 : QByteArray(R"({"user_info":{"auth":1,"status":"Active","exp_date":"1893456000"},)"
                                                              R"("server_info":{"url":"panel.example","port":"8080"}})"));
    });
    screen->setNameField(QStringLiteral("Half"));
    screen->setServerUrlField(QStringLiteral("panel.example:8080"));
    screen->setUsernameField(AccountsWorld::kPanelUser);
    screen->setPasswordField(AccountsWorld::kPanelPassword);
    submitAndWait(screen);
    EXPECT_EQ(app.snacks.last().text, tr(QStringLiteral("message_account_content_failed")));
    ASSERT_TRUE(screen->isEditing());
    EXPECT_EQ(screen->formKind(), QStringLiteral("panel"));
    // The form shows the account as it was saved: the address the panel answered on.
    EXPECT_EQ(screen->serverUrlField(), AccountsWorld::kPanelUrl);
    EXPECT_EQ(screen->nameField(), QStringLiteral("Half"));

    // Mended on the panel, the next submit updates that account.
    halfBroken = false;
    submitAndWait(screen);
    EXPECT_EQ(app.snacks.last().text, QStringLiteral("Account updated."));
    // Two creates in all: the playlist and the half-broken panel. The third submit went out as the
    // single update, which proves that edit mode reused the saved account.
    EXPECT_EQ(app.world.standin.calls(QStringLiteral("update_account")).size(), 1);
    EXPECT_EQ(app.world.standin.calls(QStringLiteral("create_account")).size(), 2);
    EXPECT_FALSE(screen->isEditing());
    EXPECT_TRUE(screen->serverUrlField().isEmpty());
}

// In edit mode the account's type decides what the shared fields mean: a portal keeps its MAC
// address in the user name field, and a playlist keeps its address in the server field, not in the
// paste field.
TEST_F(AccountsScreenFlowTest, EditingAPortalOrAPlaylistUsesTheFieldsOfItsKind)
{
    const ProviderAccount portal = app.world.seed(QStringLiteral("Portal"), app.world.portalEndpoint());
    const ProviderAccount lists = app.world.seed(QStringLiteral("Lists"), app.world.playlistEndpoint());
    AccountsScreen* screen = open();
    ASSERT_NE(screen, nullptr);

    screen->startEdit(portal.id());
    EXPECT_EQ(screen->formKind(), QStringLiteral("portal"));
    EXPECT_EQ(screen->usernameField(), AccountsWorld::kMac);
    EXPECT_EQ(screen->serverUrlField(), app.world.portalUrl());
    EXPECT_TRUE(screen->passwordField().isEmpty());
    screen->setNameField(QStringLiteral("Bedroom"));
    submitAndWait(screen);
    EXPECT_EQ(app.snacks.last().text, QStringLiteral("Account updated."));
    // Read from the world's own listing and not from the screen, so it shows that the new name was
    // stored. The source type is checked as well, since a rename must not turn a portal into
    // another kind.
    const auto storedPortal = AccountsController::findById(portal.id(), app.world.listed());
    EXPECT_EQ(storedPortal->name(), QStringLiteral("Bedroom"));
    EXPECT_EQ(storedPortal->endpoint().sourceType(), AccountSourceType::stalker);

    // A playlist needs only its address.
    screen->startEdit(lists.id());
    EXPECT_EQ(screen->formKind(), QStringLiteral("playlist"));
    EXPECT_EQ(screen->serverUrlField(), app.world.playlistUrl());
    // This list is refused for its content, so the failure comes after the field checks have
    // passed.
    screen->setServerUrlField(app.world.playlistUrl("/empty.m3u"));
    submitAndWait(screen);
    EXPECT_EQ(app.snacks.last().text, tr(QStringLiteral("error_m3u_empty")));
    EXPECT_TRUE(screen->isEditing()) << "a failed update stays in edit mode";
    EXPECT_EQ(screen->serverUrlField(), app.world.playlistUrl("/empty.m3u")) << "what was typed stays";

    // Deleting the account being edited ends edit mode, its values stay.
    runTaskLater(screen->deleteWithConfirmation(*AccountsController::findById(lists.id(), screen->accountsState().accounts())));
    // No wait is needed before this check: the delete task runs as far as its question at once and
    // then stays suspended in pending until the dialog is answered.
    ASSERT_EQ(app.openDialogs.size(), 1);
    app.answerDialog(true);
    // The task is not awaited here, so the status is polled instead. With edit mode over, the form
    // kind falls back to the panel while the address field is left alone.
    ASSERT_TRUE(waitUntil([&] { return screen->status() == QStringLiteral("updated"); }));
    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(screen->formKind(), QStringLiteral("panel"));
    EXPECT_EQ(screen->serverUrlField(), app.world.playlistUrl("/empty.m3u"));
}

TEST_F(AccountsScreenFlowTest, DeleteAsksFirstAndOnlyAYesDeletes)
{
    const ProviderAccount panel = app.world.seed(QStringLiteral("Panel"), app.world.panelEndpoint());
    AccountsScreen* screen = open();
    ASSERT_NE(screen, nullptr);

    // The two ways of not agreeing: false is an answer of no, and the empty optional stands for a
    // dialog closed without any answer. Both must leave the account in place.
    for (const std::optional<QVariant>& answer : {std::optional<QVariant>(false), std::optional<QVariant>()}) {
        auto deleting = screen->deleteWithConfirmation(panel);
        ASSERT_EQ(app.openDialogs.size(), 1);
        EXPECT_EQ(app.openDialogs[0].properties.value(QStringLiteral("message")).toString(),
            QStringLiteral("Delete “Panel”? Its saved catalogue on this computer is removed as well."));
        EXPECT_TRUE(screen->isActionRunning());
        // A second delete or a select while asking does nothing.
        runTask(screen->deleteWithConfirmation(panel));
        runTask(screen->selectAndOpenHome(panel));
        // Both calls came back although the question was still open, so they end at once and do
        // not queue behind it, and no second dialog was raised.
        EXPECT_EQ(app.openDialogs.size(), 1);
        if (answer) {
            app.answerDialog(*answer);
        } else {
            app.dialogs->dismiss(app.openDialogs.takeLast().id);
        }
        // The task can finish only now that its dialog is closed; run any earlier it would wait
        // for good.
        runTask(std::move(deleting));
        EXPECT_FALSE(screen->isActionRunning());
        EXPECT_EQ(app.world.listed().size(), 1U);
    }
    // Covers both passes, including the extra delete tried while each question was open.
    EXPECT_TRUE(app.world.standin.calls(QStringLiteral("delete_account")).isEmpty());

    auto deleting = screen->deleteWithConfirmation(panel);
    app.answerDialog(true);
    runTask(std::move(deleting));
    EXPECT_TRUE(app.world.listed().empty());
    EXPECT_EQ(app.snacks.last().text, QStringLiteral("Account deleted."));
    EXPECT_TRUE(screen->accountsState().accounts().empty());
}

// The first account has a login that the panel does not accept, so its content check fails and the
// accounts page stays. The second passes, and home replaces the whole route stack.
TEST_F(AccountsScreenFlowTest, SelectingOpensHomeAsTheOnlyRouteUnlessTheContentFails)
{
    const ProviderAccount refused = app.world.seed(
        QStringLiteral("Refused"), ProviderEndpoint(QStringLiteral("bob"), QStringLiteral("no"), AccountsWorld::kPanelUrl, AccountSourceType::xtream));
    const ProviderAccount panel = app.world.seed(QStringLiteral("Panel"), app.world.panelEndpoint());
    AccountsScreen* screen = open();
    ASSERT_NE(screen, nullptr);

    runTask(screen->selectAndOpenHome(refused));
    EXPECT_EQ(app.navigation->topRoute(), AccountsScreen::kRoute);
    EXPECT_EQ(app.snacks.last().text, tr(QStringLiteral("message_account_content_failed")));
    EXPECT_FALSE(screen->isActionRunning());

    // Opening home removes the page that owns the screen. The QPointer turns null when the object
    // is destroyed, whereas the plain pointer must not be used after that.
    QPointer<AccountsScreen> alive(screen);
    runTask(screen->selectAndOpenHome(panel));
    EXPECT_EQ(app.navigation->routeNames(), QStringList{QStringLiteral("home")});
    ASSERT_TRUE(app.world.selected());
    EXPECT_EQ(app.world.selected()->id(), panel.id());
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); })) << "the accounts page is gone";
}

TEST_F(AccountsScreenFlowTest, SignOutAsksThenLeadsToLogin)
{
    AccountsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->confirmSignOut();
    ASSERT_EQ(app.openDialogs.size(), 1);
    EXPECT_EQ(app.openDialogs[0].properties.value(QStringLiteral("confirmLabel")).toString(), QStringLiteral("Sign out"));
    app.dialogs->dismiss(app.openDialogs.takeLast().id);
    // confirmSignOut() returns no task, so whenIdle() is the way to know that the dismissed
    // question has been dealt with.
    runTask(screen->whenIdle());
    EXPECT_EQ(app.navigation->topRoute(), AccountsScreen::kRoute);
    EXPECT_EQ(app.signOut->calls, 0);

    screen->confirmSignOut();
    app.answerDialog(true);
    // Waits on the navigation and not on the screen, which goes away together with its page.
    ASSERT_TRUE(waitUntil([&] { return app.navigation->topRoute() == QStringLiteral("login"); }));
    EXPECT_EQ(app.navigation->depth(), 1);
    EXPECT_EQ(app.signOut->calls, 1);
    // Login is shown without waiting for the sign-out to complete, so the end of the session is
    // awaited separately.
    EXPECT_TRUE(waitUntil([&] { return !app.world.client->auth().currentSession().has_value(); }));
}

// Two AccountsScreen objects are alive here: the list page, and the add page pushed above it. The
// list page's task stays suspended until the add page closes.
TEST_F(AccountsScreenFlowTest, TheAddPageClosesOnceSavedAndTheListShowsTheNewAccount)
{
    AccountsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->setNameField(QStringLiteral("left over"));
    auto adding = screen->openAddAccountTask();
    EXPECT_TRUE(screen->nameField().isEmpty()) << "the form is cleared first";
    ASSERT_EQ(app.navigation->topRoute(), AccountsScreen::kAddRoute);
    AccountsScreen* page = app.startTop();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isAddPage());
    ASSERT_TRUE(app.loaded(page));

    page->setInputMode(AccountInputMode::m3u);
    // An address and a MAC address in a single paste. The screen splits them and saves a portal,
    // which the source type at the end confirms.
    page->setM3uUrlField(app.world.portalUrl() + QStringLiteral(" ") + AccountsWorld::kMac);
    runTask(page->submitTask());
    ASSERT_TRUE(waitUntil([&] { return app.navigation->topRoute() == AccountsScreen::kRoute; }));
    // The list page learns of the new account as this task ends, so the row count is read only
    // after it.
    runTask(std::move(adding));
    ASSERT_FALSE(app.snacks.isEmpty());
    EXPECT_EQ(app.snacks.last().text, QStringLiteral("Account saved."));
    ASSERT_EQ(screen->accounts()->rowCount(), 1);
    EXPECT_EQ(screen->accounts()->rows()[0].sourceType, QStringLiteral("stalker"));
}

TEST_F(AccountsScreenFlowTest, WithoutThePlaylistSwitchTheFormStaysManual)
{
    // Set before the page is opened, so this screen never exists with the mode allowed.
    FeatureFlags::instance().readFrom(json::object{{"m3u_mode_enabled", false}});
    AccountsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->setInputMode(QStringLiteral("m3u"));
    // The request is dropped, not kept for later: the mode still reads manual and the form is
    // still the panel's.
    EXPECT_EQ(screen->inputMode(), AccountInputMode::manual);
    EXPECT_EQ(screen->formKind(), QStringLiteral("panel"));
}

} // namespace
} // namespace tavelin
