/*
 * Checks what the settings actions of the home controller do to the dialogs and the route stack,
 * with no page on screen. A test starts the controller, calls an action, answers the dialog by its
 * id and then looks at the navigator. Dialogs are known only through the service's signal, so the
 * log has to be connected before the first action runs.
 */
#include "app/browse/home/home_controller.h"
#include "tests/browse/home/home_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::HomeWorld;
using testing::waitUntil;

// The dialogs the settings actions open, as the dialog host receives them.
struct DialogLog {
    explicit DialogLog(DialogService& service)
    {
        QObject::connect(&service, &DialogService::dialogRequested,
            [this](int id, const QUrl&, const QVariantMap& properties) { opened.append({id, properties}); });
    }
    // Empty when no dialog was opened, whereas lastId needs at least one.
    QString lastTitle() const { return opened.isEmpty() ? QString() : opened.last().second.value(QStringLiteral("titleKey")).toString(); }
    int lastId() const { return opened.last().first; }
    QList<QPair<int, QVariantMap>> opened;
};

class HomeSettingsActionsTest : public ::testing::Test {
protected:
    // Anything that shapes the start, such as the guest flag, must be set before this call.
    HomeController& start()
    {
        HomeController& controller = world.start();
        world.drain();
        return controller;
    }
    void settle() { QCoreApplication::processEvents(); }

    // Declared before the log, which connects to the world's dialog service while it is
    // constructed.
    HomeWorld world;
    DialogLog dialogs{*world.dialogs};
};

TEST_F(HomeSettingsActionsTest, AGuestIsAskedToSignInInsteadOfOpeningAnAccountPage)
{
    world.guest = true;
    HomeController& home = start();
    const int depth = world.navigation->depth();

    EXPECT_FALSE(home.requireSignedInUser());
    EXPECT_EQ(dialogs.lastTitle(), QStringLiteral("guest_sign_in_required_title"));
    world.dialogs->close(dialogs.lastId(), false);
    // Each action must open one dialog of its own, and each is refused. With the direct call above
    // that makes five.
    for (const auto& open : {&HomeController::openDeleteAccount, &HomeController::openApproveTvLogin, &HomeController::openChangePassword,
             &HomeController::openSupportFromSettings}) {
        (home.*open)();
        world.dialogs->close(dialogs.lastId(), false);
    }
    settle();
    EXPECT_EQ(dialogs.opened.size(), 5);
    EXPECT_EQ(world.navigation->depth(), depth) << "nothing was pushed";
    EXPECT_EQ(world.navigation->topRoute(), QStringLiteral("home"));

    home.openDeleteAccount();
    // The answer's value decides: false leaves the guest on the home page, while "sign-in" leads
    // to login.
    world.dialogs->close(dialogs.lastId(), QStringLiteral("sign-in"));
    ASSERT_TRUE(waitUntil([&] { return world.navigation->topRoute() == QStringLiteral("login"); }));
    EXPECT_EQ(world.navigation->routeNames(), QStringList{QStringLiteral("login")}) << "login replaces the whole stack";
}

TEST_F(HomeSettingsActionsTest, ASignedInUserNeedsNoDialogAndTheUnguardedPagesOpen)
{
    HomeController& home = start();
    EXPECT_FALSE(home.isGuestNow());
    EXPECT_TRUE(home.requireSignedInUser());
    EXPECT_TRUE(dialogs.opened.isEmpty());

    home.openAccountManagement();
    ASSERT_TRUE(waitUntil([&] { return world.navigation->topRoute() == QStringLiteral("account-management"); }));
    world.navigation->popRouteIfPossible();
    // Moves the clock on and runs what has become due after the pop, before the next page is
    // opened.
    world.clock->advance(std::chrono::seconds(1));
    world.scheduler->runDue();
    home.openCategoryVisibility();
    ASSERT_TRUE(waitUntil([&] { return world.navigation->topRoute() == QStringLiteral("category-visibility"); }));

    // A page the program does not have is not offered.
    EXPECT_TRUE(home.offersRoute(QStringLiteral("account-management")));
    // The controller has an action for this page, yet the route is not offered here.
    EXPECT_FALSE(home.offersRoute(QStringLiteral("delete-account")));
}

TEST_F(HomeSettingsActionsTest, SigningOutAsksFirstThenLandsOnLoginAtOnce)
{
    HomeController& home = start();
    home.showLogoutConfirmation();
    ASSERT_EQ(dialogs.lastTitle(), QStringLiteral("dialog_logout_title"));
    EXPECT_EQ(dialogs.opened.last().second.value(QStringLiteral("messageKey")).toString(), QStringLiteral("dialog_logout_description"));
    // Dismissing and answering false both count as no, so the sign-out count must still be 0 after
    // the two rounds.
    world.dialogs->dismiss(dialogs.lastId());
    home.showLogoutConfirmation();
    world.dialogs->close(dialogs.lastId(), false);
    settle();
    EXPECT_EQ(world.signOutsStarted, 0);
    EXPECT_EQ(world.navigation->topRoute(), QStringLiteral("home"));

    home.showLogoutConfirmation();
    world.dialogs->close(dialogs.lastId(), true);
    ASSERT_TRUE(waitUntil([&] { return world.navigation->topRoute() == QStringLiteral("login"); }));
    EXPECT_EQ(world.signOutsStarted, 1);
    // Login stands alone, so there is no page behind it to go back to.
    EXPECT_EQ(world.navigation->depth(), 1);
}

} // namespace
} // namespace tavelin
