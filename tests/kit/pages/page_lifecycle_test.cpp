/*
 * Checks what a page's controller and the analytics see while routes come and go and the
 * application changes state. Hooks and signals are written into one journal in the order they run,
 * and the tests compare that list or count its entries. Pages whose hooks or visibility matter are
 * started by hand, through startTop or through start with an item. The screen-time tests hang a
 * tracker on the navigation as an observer, move the clock by hand and read the events back from
 * recorded analytics.
 */
#include "app/core/detached_task.h"
#include "app/kit/navigation/route_change_notifier.h"
#include "app/kit/pages/screen_time_tracker.h"
#include "tests/kit/shell_fixture.h"
#include "tests/support/recording_analytics.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::JournalController;
using testing::RecordingAnalytics;
using testing::ShellFixture;

class PageLifecycleTest : public ::testing::Test {
protected:
    NavigationService& nav() { return *shell.navigation; }
    // The push is forced, so a wait left by an earlier pop cannot drop it. The navigation owns the
    // returned page, and the pointer must not be used once its route has left.
    PageLifecycleHost* open(const QString& name, QVariant arguments = {})
    {
        startDetached(nav().push(name, arguments, true));
        return shell.startTop();
    }

    ShellFixture shell;
};

TEST_F(PageLifecycleTest, HooksRunOnceEachInOrder)
{
    // open() would start the page at once; here the signals have to be connected before the start,
    // or the first ones would be missed.
    startDetached(nav().push(QStringLiteral("home")));
    PageLifecycleHost* page = nav().topPage();
    ASSERT_NE(page, nullptr);
    // The signals write into the same journal as the controller's hooks, which makes their order
    // against each other visible.
    QObject::connect(page, &PageLifecycleHost::pageStarted, [this] { shell.journal->append(QStringLiteral("page start")); });
    QObject::connect(page, &PageLifecycleHost::pageResumed, [this] { shell.journal->append(QStringLiteral("page resume")); });
    QObject::connect(page, &PageLifecycleHost::pageStopped, [this] { shell.journal->append(QStringLiteral("page stop")); });
    QObject::connect(page, &PageLifecycleHost::pageBecameVisible, [this] { shell.journal->append(QStringLiteral("page visible")); });
    QObject::connect(page, &PageLifecycleHost::pageBecameInvisible, [this] { shell.journal->append(QStringLiteral("page invisible")); });
    QQuickItem item;
    page->start(&item);
    EXPECT_EQ(page->controller()->pageContext(), &item);
    EXPECT_TRUE(page->controller()->isActive());

    // Going inactive writes nothing; coming back writes "page resume" and "onResume". The replace
    // then ends the page. On the way up the signal comes before the hook, on the way down the hook
    // comes first. The login page is never started, so it adds no entries.
    shell.lifecycle->setApplicationState(Qt::ApplicationInactive);
    shell.lifecycle->setApplicationState(Qt::ApplicationActive);
    startDetached(nav().replace(QStringLiteral("login")));
    EXPECT_EQ(*shell.journal, QStringList({"page start", "onStart", "page visible", "page resume", "onResume", "onStop", "page stop",
                                  "page invisible"}));
}

TEST_F(PageLifecycleTest, LifecycleStatesReachTheController)
{
    PageLifecycleHost* page = open(QStringLiteral("home"));
    ScreenController* controller = page->controller();
    const struct {
        Qt::ApplicationState state;
        bool active;
    } steps[] = {
        {Qt::ApplicationInactive, false}, {Qt::ApplicationActive, true}, {Qt::ApplicationHidden, true},
        {Qt::ApplicationSuspended, false}, {Qt::ApplicationActive, true},
    };
    // Hidden follows Active and leaves the controller active, while Inactive and Suspended clear
    // the flag. The steps run on one page, so each result also depends on the state before it.
    for (const auto& step : steps) {
        shell.lifecycle->setApplicationState(step.state);
        EXPECT_EQ(controller->isActive(), step.active) << step.state;
    }
    // The table holds two Active steps. Neither the start of the page nor the Hidden step counts
    // as a resume.
    EXPECT_EQ(shell.journal->count(QStringLiteral("onResume")), 2) << "one call per resume";
    shell.lifecycle->setDetached();
    EXPECT_EQ(shell.journal->count(QStringLiteral("onClose")), 1);
}

TEST_F(PageLifecycleTest, BackIsRefusedWhileInactive)
{
    open(QStringLiteral("home"));
    open(QStringLiteral("account-management"));
    shell.lifecycle->setApplicationState(Qt::ApplicationInactive);
    // A refused back request returns false and leaves both routes in place; it is not kept for
    // later, so it has to be made again once the application is active.
    EXPECT_FALSE(nav().requestBack());
    EXPECT_EQ(nav().depth(), 2);
    shell.lifecycle->setApplicationState(Qt::ApplicationActive);
    EXPECT_TRUE(nav().requestBack());
    EXPECT_EQ(nav().routeNames(), QStringList({"home"}));

    // goBack on the first route does nothing.
    nav().topPage()->controller()->goBack();
    EXPECT_EQ(nav().depth(), 1);
}

TEST_F(PageLifecycleTest, PageContextBeforeStartAndControllerLookup)
{
    // This controller belongs to no page and was never started, so asking for its context throws
    // instead of giving null.
    JournalController controller(shell.journal);
    EXPECT_THROW(controller.pageContext(), StateError);

    PageLifecycleHost* page = open(QStringLiteral("home"));
    QQuickItem pageItem;
    // The child has no "controller" property of its own, so the lookup has to climb to the item
    // that carries one.
    pageItem.setProperty("controller", QVariant::fromValue<QObject*>(page->controller()));
    QQuickItem child(&pageItem);
    child.setParentItem(&pageItem);
    EXPECT_EQ(findController<JournalController>(&child), page->controller());
    try {
        // There is a controller above, but of another type. The lookup matches on type and throws
        // when nothing fits, with the wanted type named in the message.
        findController<testing::OtherController>(&child);
        ADD_FAILURE() << "no OtherController above";
    } catch (const NotFoundException& error) {
        EXPECT_EQ(error.text(), QStringLiteral("OtherController not found for QQuickItem"));
    }
}

// Visibility follows the stack: the page below another kind goes invisible
// and comes back when the page above goes.
TEST_F(PageLifecycleTest, VisibilityFollowsTheStack)
{
    PageLifecycleHost* home = open(QStringLiteral("home"));
    // Half a second apart, the two pages count as shown one after the other, so the upper one
    // hides the lower. At 30 ms, in the next test, they count as shown together.
    shell.clock->advance(std::chrono::milliseconds(500));
    PageLifecycleHost* search = open(QStringLiteral("search"), QStringLiteral("q"));
    EXPECT_EQ(home->visibility(), WidgetVisibility::INVISIBLE);
    EXPECT_FALSE(home->controller()->isVisible());
    EXPECT_EQ(search->visibility(), WidgetVisibility::VISIBLE);

    nav().popRouteIfPossible();
    EXPECT_EQ(home->visibility(), WidgetVisibility::VISIBLE);
    EXPECT_TRUE(home->controller()->isVisible());
    EXPECT_EQ(nav().visibility().trackedCount(), 1) << "nothing is kept for a page that went";
}

TEST_F(PageLifecycleTest, PagesOfOneKindOrShownTogetherDoNotHideEachOther)
{
    PageLifecycleHost* accounts = open(QStringLiteral("account-management"));
    // A whole second rules out that the pages count as shown together, so only their common kind
    // can keep the lower one visible.
    shell.clock->advance(std::chrono::seconds(1));
    open(QStringLiteral("add-account"));
    EXPECT_EQ(accounts->visibility(), WidgetVisibility::VISIBLE) << "same controller type, same kind";

    // A second shell starts with an empty stack, so the account pages above play no part in this
    // comparison.
    ShellFixture other;
    startDetached(other.navigation->push(QStringLiteral("home"), {}, true));
    PageLifecycleHost* first = other.startTop();
    other.clock->advance(std::chrono::milliseconds(30));
    startDetached(other.navigation->push(QStringLiteral("search"), QStringLiteral("q"), true));
    PageLifecycleHost* second = other.startTop();
    EXPECT_EQ(first->visibility(), WidgetVisibility::VISIBLE);
    EXPECT_EQ(second->visibility(), WidgetVisibility::VISIBLE);
}

class ScreenTimeTest : public ::testing::Test {
protected:
    void SetUp() override { shell.navigation->addObserver(&tracker); }
    // The navigation is handed a pointer to a member that is destroyed before the shell. Without
    // this it would be left with an observer that no longer exists.
    void TearDown() override { shell.navigation->removeObserver(&tracker); }
    void wait(std::chrono::microseconds by) { shell.clock->advance(by); }
    // Keeps the order in which the events were sent and leaves out other events; screen views are
    // recorded in a list of their own.
    QList<QPair<QString, qlonglong>> screenTimes() const
    {
        QList<QPair<QString, qlonglong>> out;
        for (const auto& event : analytics->events) {
            if (event.name == QStringLiteral("screen_time")) {
                out.append({event.parameters.value("screen_name").toString(), event.parameters.value("seconds").toLongLong()});
            }
        }
        return out;
    }

    ShellFixture shell;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    // Has to stay below the shell and the analytics, as members are built in the order they are
    // declared and this one takes both.
    ScreenTimeTracker tracker{analytics, shell.lifecycle, shell.clock};
};

TEST_F(ScreenTimeTest, WholeSecondsOnLeavingAndNothingUnderOne)
{
    startDetached(shell.navigation->push(QStringLiteral("home")));
    // Seconds are cut, not rounded: 59.9 s is sent as 59. The 0.8 s on the next page comes to 0
    // and sends nothing. The pop then counts as a new view of "home".
    wait(std::chrono::microseconds(59900000));
    startDetached(shell.navigation->push(QStringLiteral("account-management"), {}, true));
    wait(std::chrono::milliseconds(800));
    shell.navigation->popRouteIfPossible();
    EXPECT_EQ(screenTimes(), (QList<QPair<QString, qlonglong>>{{"home", 59}}));
    EXPECT_EQ(analytics->screenViews, QStringList({"home", "account-management", "home"}));
}

TEST_F(ScreenTimeTest, TimeInTheBackgroundIsNotCounted)
{
    startDetached(shell.navigation->push(QStringLiteral("home")));
    wait(std::chrono::seconds(30));
    // Going inactive sends the 30 s so far, and the return starts from zero. The ten minutes
    // between appear in neither event, and leaving the page later sends only the last 10 s.
    shell.lifecycle->setApplicationState(Qt::ApplicationInactive);
    EXPECT_EQ(screenTimes(), (QList<QPair<QString, qlonglong>>{{"home", 30}}));
    wait(std::chrono::minutes(10));
    shell.lifecycle->setApplicationState(Qt::ApplicationActive);
    wait(std::chrono::seconds(10));
    startDetached(shell.navigation->goAsRoot(QStringLiteral("login"), true));
    EXPECT_EQ(screenTimes(), (QList<QPair<QString, qlonglong>>{{"home", 30}, {"home", 10}}));
    EXPECT_EQ(tracker.currentScreen(), QStringLiteral("login")) << "removing the routes below does not move the timing";
}

TEST_F(ScreenTimeTest, GoingToTheBackgroundSendsTheWholeSecondsShownAboveZero)
{
    struct Case {
        std::chrono::microseconds shown;
        QList<QPair<QString, qlonglong>> sent;
    };
    // The first case is 0.9 s, which has no whole second and sends nothing; the second is 61.5 s
    // and sends 61.
    for (const Case& c : {Case{std::chrono::microseconds(900000), {}}, Case{std::chrono::microseconds(61500000), {{"home", 61}}}}) {
        SCOPED_TRACE(c.shown.count());
        analytics->events.clear();
        startDetached(shell.navigation->goAsRoot(QStringLiteral("home"), true));
        // Drops whatever the change of root itself sent, so only the events from going inactive
        // are compared.
        analytics->events.clear();
        wait(c.shown);
        shell.lifecycle->setApplicationState(Qt::ApplicationInactive);
        EXPECT_EQ(screenTimes(), c.sent);
        shell.lifecycle->setApplicationState(Qt::ApplicationActive);
    }
}

// Going as root to a route that is already on the stack (back to "home"
// from a page above it) times the new page, not the page below the old one.
TEST_F(ScreenTimeTest, GoingAsRootToARouteOnTheStackTimesThePageShown)
{
    startDetached(shell.navigation->push(QStringLiteral("home")));
    startDetached(shell.navigation->push(QStringLiteral("account-management"), {}, true));
    wait(std::chrono::seconds(5));
    // The old "home" at the bottom is removed while a new "home" is shown. The 5 s belong to the
    // page being left and the 7 s to the new one; the first "home" was up for no time at all and
    // sends nothing.
    startDetached(shell.navigation->goAsRoot(QStringLiteral("home"), true));
    wait(std::chrono::seconds(7));
    startDetached(shell.navigation->push(QStringLiteral("search"), {}, true));
    EXPECT_EQ(screenTimes(), (QList<QPair<QString, qlonglong>>{{"account-management", 5}, {"home", 7}}));
    EXPECT_EQ(analytics->screenViews.join(u' ').toStdString(), "home account-management home search");
}

TEST(RouteChangeNotifierTest, ChangesInOneTurnCountOnce)
{
    ShellFixture shell;
    RouteChangeNotifier notifier(shell.scheduler);
    shell.navigation->addObserver(&notifier);
    startDetached(shell.navigation->push(QStringLiteral("home")));
    shell.scheduler->runDue();
    EXPECT_EQ(notifier.changes(), 1);
    // The push and the pop happen before the scheduler runs again, so together they add one
    // change: the count goes from 1 to 2, not to 3.
    startDetached(shell.navigation->push(QStringLiteral("account-management")));
    shell.navigation->popRouteIfPossible();
    shell.scheduler->runDue();
    EXPECT_EQ(notifier.changes(), 2);
    // The notifier is destroyed before the shell, so it has to be taken off the navigation first.
    shell.navigation->removeObserver(&notifier);
}

} // namespace
} // namespace tavelin
