/*
 * Checks which route the application opens with, first as a plain decision table and then through
 * a resolver that reads its own inputs. The resolver looks at the gate state first, and a blocking
 * one ends the matter there. Otherwise session answers and the account list feed the same kind of
 * decision as the table. The fixture's gate, session and accounts are changed between calls on one
 * resolver, so later expectations depend on what earlier steps left set.
 */
#include "app/kit/config/app_gate_model.h"
#include "app/root/initial_route.h"
#include "tests/root/fake_session_status.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::accountUsed;
using testing::runTask;

TEST(InitialDestinationTest, SessionGuestAndAccountsDecideTheFirstScreen)
{
    const struct {
        bool signedIn;
        bool guest;
        // No value means the list could not be had, an empty list means there are no accounts.
        // Both lead a signed-in user or guest to account management, and one used account among
        // several is enough for home.
        std::optional<QList<bool>> used;
        const char* route;
    } cases[] = {
        {true, false, QList<bool>{false, false, false}, "account-management"},
        {true, false, QList<bool>{false, true, false}, "home"},
        {false, true, QList<bool>{true}, "home"},
        {false, true, QList<bool>{}, "account-management"},
        {false, false, QList<bool>{true, true}, "login"},
        {true, false, std::nullopt, "account-management"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(initialDestinationRoute(chooseInitialDestination(c.signedIn, c.guest, c.used)), QString::fromLatin1(c.route)) << c.route;
    }
}

class InitialRouteResolverTest : public ::testing::Test {
protected:
    InitialRouteResolverTest()
    {
        // Runs at each read and returns the accounts member as it is then, so a test can swap the
        // list after the resolver is built. The count shows whether the list was asked for at all.
        resolver = std::make_unique<InitialRouteResolver>(gate, session, [this]() -> QCoro::Task<Result<std::vector<ProviderAccount>>> {
            ++accountReads;
            co_return accounts;
        });
    }

    std::shared_ptr<AppGateModel> gate = std::make_shared<AppGateModel>(nullptr, nullptr, nullptr, nullptr);
    std::shared_ptr<testing::FakeSessionStatus> session = std::make_shared<testing::FakeSessionStatus>();
    Result<std::vector<ProviderAccount>> accounts = Result<std::vector<ProviderAccount>>::success({accountUsed(true)});
    int accountReads = 0;
    std::unique_ptr<InitialRouteResolver> resolver;
};

TEST_F(InitialRouteResolverTest, ABlockingConfigurationGoesToTheGateWithoutAskingAnything)
{
    AppGateState blocked;
    blocked.envelope.update.status = AppUpdateStatus::required;
    gate->emitState(blocked);
    EXPECT_EQ(runTask(resolver->resolveInitialRoute()), QStringLiteral("app-gate"));
    // The update demand is withdrawn before maintenance is set, so the second result rests on the
    // maintenance notice alone.
    blocked.envelope.update.status = AppUpdateStatus::none;
    blocked.envelope.maintenance = MaintenanceNotice();
    gate->emitState(blocked);
    EXPECT_EQ(runTask(resolver->resolveInitialRoute()), QStringLiteral("app-gate"));
    EXPECT_EQ(session->asked, 0);
    EXPECT_EQ(accountReads, 0);
}

TEST_F(InitialRouteResolverTest, FailuresCountAsNoAndAFailedAccountListAsNoList)
{
    session->signedIn = Result<bool>::success(true);
    EXPECT_EQ(runTask(resolver->resolveInitialRoute()), QStringLiteral("home"));
    EXPECT_EQ(session->asked, 2);
    EXPECT_EQ(accountReads, 1);

    accounts = Result<std::vector<ProviderAccount>>::failure(QStringLiteral("Failed to fetch accounts: offline"));
    EXPECT_EQ(runTask(resolver->resolveInitialRoute()), QStringLiteral("account-management"));

    // The guest question fails here, and the failure reads as no: neither signed in nor guest
    // gives login, whatever the accounts say.
    session->signedIn = Result<bool>::success(false);
    session->guest = Result<bool>::failure(QStringLiteral("keychain locked"));
    EXPECT_EQ(runTask(resolver->resolveInitialRoute()), QStringLiteral("login"));
    session->signedIn = Result<bool>::failure(QStringLiteral("no client"));
    session->guest = Result<bool>::success(true);
    accounts = Result<std::vector<ProviderAccount>>::success({accountUsed(false), accountUsed(true)});
    EXPECT_EQ(runTask(resolver->resolveInitialRoute()), QStringLiteral("home"));
}

} // namespace
} // namespace tavelin
