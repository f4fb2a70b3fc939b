/*
 * Checks which settings sections are offered, at what width the page gets side navigation, and how
 * the settings controller loads and publishes its state. The controller tests put fakes behind the
 * real use cases, so an answer set on a fake before load() travels through a use case into the
 * controller's state. Emissions are recorded in a list, which lets a test count them as well as
 * read the last one. A gate in the account fake holds a load half way, so that a test can act on
 * the controller meanwhile.
 */
#include "app/providers/accounts/account_use_cases.h"
#include "app/settings/desktop_settings_controller.h"
#include "app/users/session/auth_use_cases.h"
#include "tests/browse/browse_fixtures.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/users/fake_auth_repository.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::FakeAuthRepository;
using testing::LogCapture;
using testing::runTask;
using testing::ScriptedAccounts;
using Section = DesktopSettingsSection;

TEST(DesktopSettingsSectionsTest, SupportOnlyWhileOfferedAndNotForAGuest)
{
    const QList<Section> all{Section::account, Section::sources, Section::categories, Section::appearance, Section::support, Section::about};
    QList<Section> withoutSupport = all;
    withoutSupport.removeOne(Section::support);
    EXPECT_EQ(visibleSettingsSections(true, false), all);
    EXPECT_EQ(visibleSettingsSections(false, false), withoutSupport);
    EXPECT_EQ(visibleSettingsSections(true, true), withoutSupport);
    EXPECT_EQ(visibleSettingsSections(false, true), withoutSupport);
    // The limit is inclusive: 899 still stacks the sections, 900 has the side navigation.
    EXPECT_FALSE(usesSettingsSideNavigation(899));
    EXPECT_TRUE(usesSettingsSideNavigation(900));
}

class DesktopSettingsControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<DesktopSettingsController> makeController()
    {
        auto controller = std::make_shared<DesktopSettingsController>(
            std::make_shared<GetCurrentUser>(auth, logger), std::make_shared<GetSelectedAccount>(accounts, logger), logger);
        // The lambda takes the raw pointer because a shared one, stored in the controller's own
        // connection, would keep the controller alive for good. The connection ends with the
        // controller.
        QObject::connect(controller.get(), &StateHolderBase::stateChanged, [this, raw = controller.get()] { published.push_back(raw->state()); });
        return controller;
    }

    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<FakeAuthRepository> auth = std::make_shared<FakeAuthRepository>();
    std::shared_ptr<ScriptedAccounts> accounts = std::make_shared<ScriptedAccounts>();
    std::vector<DesktopSettingsState> published;
    LogCapture log;
};

TEST_F(DesktopSettingsControllerTest, LoadsTheUserThenTheSourceAndKeepsASectionChosenMeanwhile)
{
    auth->currentUser = Result<std::optional<AppUser>>::success(FakeAuthRepository::user());
    accounts->gate.closed = true;
    auto controller = makeController();
    EXPECT_EQ(controller->state().section, Section::account);
    EXPECT_FALSE(controller->state().loading);

    bool done = false;
    // The coroutine reads its captures from the lambda object, so the lambda is a named local that
    // lives until the load is done.
    auto load = [&]() -> QCoro::Task<> {
        co_await controller->load();
        done = true;
    };
    auto loading = load();
    ASSERT_EQ(published.size(), 1U);
    EXPECT_TRUE(published[0].loading);
    // Chosen while the load is held at the gate: the result must be merged into the state of that
    // moment, not into a copy taken before the wait.
    controller->selectSection(Section::about);
    accounts->gate.open();
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));

    ASSERT_EQ(published.size(), 3U) << "loading, the chosen section, then the result in one emission";
    const DesktopSettingsState& loaded = published.back();
    EXPECT_EQ(loaded.section, Section::about);
    EXPECT_FALSE(loaded.loading);
    EXPECT_EQ(loaded.user->email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(loaded.currentSource->id(), QStringLiteral("acc-1"));
    EXPECT_EQ(auth->calls, QStringList{QStringLiteral("getCurrentUser")});
}

TEST_F(DesktopSettingsControllerTest, AFailedReadIsLoggedAndShowsAsNone)
{
    auth->currentUser = Result<std::optional<AppUser>>::failure(QStringLiteral("session store locked"));
    accounts->failure = Failure(QStringLiteral("account box unreadable"));
    auto controller = makeController();
    runTask(controller->load());
    EXPECT_FALSE(controller->state().user);
    EXPECT_FALSE(controller->state().currentSource);
    EXPECT_FALSE(controller->state().loading);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Settings could not read the current user: session store locked")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Settings could not read the selected source: account box unreadable")).size(), 1)
        << "the source is read although the user was not";
}

TEST_F(DesktopSettingsControllerTest, NothingIsPublishedAfterTheClose)
{
    accounts->gate.closed = true;
    auto controller = makeController();
    // The load starts with the call and publishes its loading state; that is the single emission
    // expected below.
    auto loading = controller->load();
    controller->close();
    accounts->gate.open();
    runTask(std::move(loading));
    EXPECT_EQ(published.size(), 1U);
    // Still true, because the end of the load no longer changes the state after close().
    EXPECT_TRUE(controller->state().loading);
}

} // namespace
} // namespace tavelin
