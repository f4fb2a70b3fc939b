/*
 * Drives a navigation service through pushes, pops, replacements and sign-outs, and reads the
 * stack back by route name. A push is a coroutine that ends only when its route leaves the stack,
 * so the tests start it detached and carry on. The shell's scheduler is moved by hand, which lets
 * the wait after a pop be checked to the millisecond. A failed navigation does not throw to its
 * caller; it leaves a line in the captured log, and the tests look for it there.
 */
#include "app/core/detached_task.h"
#include "platform/backend/backend_auth.h"
#include "platform/backend/backend_transport.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/kit/shell_fixture.h"
#include "tests/support/run_task.h"

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::LogCapture;
using testing::ShellFixture;

class NavigationServiceTest : public ::testing::Test {
protected:
    // Waiting for the push here would never end while the route stays up. Started detached, it has
    // already changed the stack when this returns, so the tests can check routeNames straight
    // away.
    void go(const QString& name, QVariant arguments = {}, bool force = false) { startDetached(nav().push(name, arguments, force)); }
    NavigationService& nav() { return *shell.navigation; }
    void advance(int ms) { shell.scheduler->advance(Milliseconds(ms)); }
    // Pushes "search" over "home" and notes when that push completes.
    void pushSearchOverHome(bool& returned)
    {
        // "home" has to lie underneath, because the first route on the stack cannot be popped.
        go(QStringLiteral("home"));
        startDetached(pushAndNote(nav(), returned));
    }
    // The coroutine holds references, so the flag has to outlive the push. After the co_await only
    // the flag is touched: the navigation may already be gone by then, as when its last owner lets
    // go.
    static QCoro::Task<> pushAndNote(NavigationService& navigation, bool& returned)
    {
        co_await navigation.push(QStringLiteral("search"), QStringLiteral("q"));
        returned = true;
    }

    ShellFixture shell;
    LogCapture log;
};

TEST_F(NavigationServiceTest, RouteNamesAreNormalised)
{
    EXPECT_EQ(normalizeRouteName(QStringLiteral("/search")), QStringLiteral("search"));
    EXPECT_EQ(normalizeRouteName(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(normalizeRouteName(QStringLiteral("home")), QStringLiteral("home"));

    // The leading slash is dropped on a push as well, so the stack holds bare names.
    go(QStringLiteral("/home"));
    go(QStringLiteral("/search"), QStringLiteral("query"));
    EXPECT_EQ(nav().routeNames(), QStringList({"home", "search"}));
    go(QStringLiteral("/"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Navigating to / failed.\n")).size(), 1) << "\"/\" is looked up as it stands";
}

TEST_F(NavigationServiceTest, ALaterEntryWithTheSameNameWins)
{
    RouteEntry replacement = shell.route(QStringLiteral("home"), true);
    replacement.page = QUrl(QStringLiteral("qrc:/test/second-home"));
    QUrl shown;
    // The url in the signal tells which of the two "home" entries was used; the route name alone
    // would be the same for both.
    QObject::connect(&nav(), &NavigationService::pagePushed, [&](QObject*, const QUrl& url, int) { shown = url; });
    nav().registerRoutes({replacement});
    go(QStringLiteral("home"));
    EXPECT_EQ(shown, QUrl(QStringLiteral("qrc:/test/second-home")));
}

// After a pop, new pushes wait min(transition + 50, time since the last push + 50) ms.
TEST_F(NavigationServiceTest, LockWindowsAfterAPop)
{
    // With a 200 ms transition, 1000 ms open gives min(250, 1050) = 250, and 120 ms open gives
    // min(250, 170) = 170. The two cases take one side of the minimum each.
    const struct {
        const char* name;
        int openForMs;
        int windowMs;
    } cases[] = {{"open 1 s", 1000, 250}, {"open 120 ms", 120, 170}};
    for (const auto& c : cases) {
        go(QStringLiteral("home"));
        go(QStringLiteral("account-management"));
        advance(c.openForMs);
        nav().popRouteIfPossible();
        EXPECT_FALSE(nav().isNavigationEnabled()) << c.name;
        // Stopping one millisecond short and then adding it pins the end of the window: at 249 ms
        // a push is still dropped, at 250 ms it goes through.
        advance(c.windowMs - 1);
        go(QStringLiteral("add-account"));
        EXPECT_EQ(nav().topRouteName(), QStringLiteral("home")) << c.name << ": dropped inside the window";
        advance(1);
        EXPECT_TRUE(nav().isNavigationEnabled()) << c.name;
        go(QStringLiteral("add-account"));
        EXPECT_EQ(nav().topRouteName(), QStringLiteral("add-account")) << c.name;
        // Leaves "home" as the only route, so "add-account" does not lie under the next case.
        startDetached(nav().goAsRoot(QStringLiteral("home")));
    }
    EXPECT_TRUE(log.lines().isEmpty()) << "dropped pushes are not logged";
}

TEST_F(NavigationServiceTest, ForcedPushAndReplaceAreNeverHeldBack)
{
    go(QStringLiteral("home"));
    go(QStringLiteral("account-management"));
    // After 5 s the transition sets the limit, min(250, 5050) = 250 ms, so the push 100 ms after
    // the pop falls inside the window.
    advance(5000);
    nav().popRouteIfPossible();
    advance(100);
    go(QStringLiteral("add-account"));
    EXPECT_EQ(nav().routeNames(), QStringList({"home"}));
    go(QStringLiteral("add-account"), {}, true);
    EXPECT_EQ(nav().routeNames(), QStringList({"home", "add-account"}));
    // This pop opens a new window, and the replace right after it still goes through.
    nav().popRouteIfPossible();
    startDetached(nav().replace(QStringLiteral("login")));
    EXPECT_EQ(nav().routeNames(), QStringList({"login"}));
}

TEST_F(NavigationServiceTest, PushCompletesWhenItsRouteLeaves)
{
    bool returned = false;
    pushSearchOverHome(returned);
    EXPECT_FALSE(returned);
    // The waiting coroutine resumes within the pop itself: the flag is read without moving the
    // scheduler.
    nav().popRouteIfPossible();
    EXPECT_TRUE(returned);
    EXPECT_EQ(nav().routeNames(), QStringList({"home"}));
    nav().popRouteIfPossible();
    EXPECT_EQ(nav().routeNames(), QStringList({"home"})) << "the first route is never popped";
}

// The pages' controllers use the navigation without owning it: once its
// last owner lets go, it goes with every page on its stack, and whoever
// waited on a route goes on.
TEST_F(NavigationServiceTest, PagesOnTheStackLetTheNavigationGoWithItsLastOwner)
{
    bool returned = false;
    pushSearchOverHome(returned);
    // The page has to be started, or its end would not show up in the journal as onStop.
    shell.startTop();
    const QPointer<PageLifecycleHost> page = nav().topPage();
    ASSERT_FALSE(page.isNull());
    const std::weak_ptr<NavigationService> navigation = shell.navigation;

    // The locator is emptied first, then the fixture gives up its own pointer. A controller on the
    // stack that held a shared pointer would keep the service alive and fail the next check. From
    // here on nav() must not be called, as it would dereference an empty pointer.
    ServiceLocator::instance().reset();
    shell.navigation.reset();
    EXPECT_TRUE(navigation.expired());
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(returned);
    EXPECT_EQ(shell.journal->last(), QStringLiteral("onStop"));
}

TEST_F(NavigationServiceTest, MissingArgumentsFailThePageNotThePush)
{
    // The route goes on the stack although its page could not be made, so topRouteName names it
    // while topPage is null. The log gets the page's own error and no "Navigating to" line.
    go(QStringLiteral("player"));
    EXPECT_EQ(nav().topRouteName(), QStringLiteral("player"));
    EXPECT_EQ(nav().topPage(), nullptr);
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Navigating to")).isEmpty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().endsWith(QStringLiteral("PlayerPageParams required for player route"))) << log.lines().first().toStdString();

    const struct {
        const char* route;
        const char* message;
    } table[] = {
        {"content-detail", "ContentDetailParams required for content-detail route"},
        {"search", "SearchPageParams required for search route"},
        {"favorites", "FavoritesPageParams required for favorites route"},
        {"support-thread", "SupportThreadParams required for support-thread route"},
        {"player", "PlayerPageParams required for player route"},
    };
    for (const auto& row : table) {
        const RouteEntry entry = appRoute(QString::fromLatin1(row.route), QUrl());
        try {
            entry.checkArguments(QVariant());
            ADD_FAILURE() << row.route;
        } catch (const RouteArgumentError& error) {
            EXPECT_EQ(error.text(), QString::fromLatin1(row.message));
        }
        // A plain string passes for each row, though the messages name parameter types: the check
        // asks whether an argument is there, not what type it has.
        EXPECT_NO_THROW(entry.checkArguments(QStringLiteral("given")));
    }
    EXPECT_EQ(appRoute(QStringLiteral("player"), QUrl()).transitionMs, 340);
    EXPECT_EQ(appRoute(QStringLiteral("home"), QUrl()).transitionMs, 200);
    EXPECT_FALSE(appRoute(QStringLiteral("home"), QUrl()).requiredArgument.has_value());
}

TEST_F(NavigationServiceTest, FailuresAreLoggedNotThrown)
{
    go(QStringLiteral("nowhere"));
    startDetached(nav().goAsRoot(QStringLiteral("nowhere")));
    startDetached(nav().replace(QStringLiteral("nowhere")));
    // The lines are indexed below, so a wrong count has to end the test here. Only their
    // beginnings are compared, which leaves the text after the line break free.
    ASSERT_EQ(log.lines().size(), 3);
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("[error] [@NavigationService] Navigating to nowhere failed.\n")));
    EXPECT_TRUE(log.lines()[1].startsWith(QStringLiteral("[error] [@NavigationService] Navigating to nowhere as root failed.\n")));
    EXPECT_TRUE(log.lines()[2].startsWith(QStringLiteral("[error] [@NavigationService] Replacing with nowhere failed.\n")));
}

TEST_F(NavigationServiceTest, SignOutLeadsToLoginExceptFromTheGateOrTheSignInPages)
{
    // Serves only as a source of signals: the test emits authStateChanged itself, and nobody signs
    // in.
    BackendAuth auth(std::make_shared<BackendTransport>(BackendConfig{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("key")}, shell.scheduler),
        std::make_shared<InMemorySecureStore>(), shell.clock, shell.scheduler);
    watchSignOutToLogin(nav(), auth);
    for (const char* kept : {"app-gate", "login"}) {
        startDetached(nav().goAsRoot(QString::fromLatin1(kept), true));
        Q_EMIT auth.authStateChanged(AuthChangeEvent::signedOut);
        EXPECT_EQ(nav().routeNames(), QStringList({QString::fromLatin1(kept)})) << kept;
    }
    startDetached(nav().goAsRoot(QStringLiteral("home"), true));
    go(QStringLiteral("account-management"), {}, true);
    // Another auth event leaves the stack alone; only the signedOut below replaces both routes
    // with "login".
    Q_EMIT auth.authStateChanged(AuthChangeEvent::tokenRefreshed);
    EXPECT_EQ(nav().routeNames(), QStringList({"home", "account-management"}));
    Q_EMIT auth.authStateChanged(AuthChangeEvent::signedOut);
    EXPECT_EQ(nav().routeNames(), QStringList({"login"}));
}

} // namespace
} // namespace tavelin

