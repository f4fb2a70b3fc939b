#include "app/accounts/accounts_controller.h"
#include "app/storage/secure_box_manager.h"
#include "tests/accounts/accounts_world.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::AccountsWorld;
using testing::runTask;
using testing::ScriptedResponse;

// Keeps the order of the list, so comparing with an expected list checks the order as well as the
// names.
QStringList namesOf(const std::vector<ProviderAccount>& accounts)
{
    QStringList names;
    for (const ProviderAccount& account : accounts) names.append(account.name());
    return names;
}

// The controller over the real use cases, repository, catalogue and
// resolution, against the service stand-in and providers on loopback.
class AccountsControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test uses a world
        // that did not start.
        ASSERT_TRUE(world.started);
        controller = world.makeController();
        QObject::connect(controller.get(), &StateHolderBase::stateChanged, [this] { states.push_back(controller->state()); });
    }

    QString tr(const QString& key) const { return world.translator->t(key); }
    // The message of the last state, whatever its kind.
    QString lastMessage() const
    {
        // as<T>() gives null for a state of another kind; a state that is neither of the two has
        // no message here and yields an empty text.
        if (const auto* failure = controller->state().as<AccountsFailure>()) return failure->message;
        if (const auto* updated = controller->state().as<AccountsUpdated>()) return updated->message;
        return {};
    }
    // A finished task leaves a state that is not busy, so only the recorded ones can show it.
    // Clear states first to ask about one task alone.
    bool sawBusy() const
    {
        return std::any_of(states.begin(), states.end(), [](const AccountsState& s) { return s.isBusy(); });
    }
    // Reads the account's generation in the cache, which goes up by one when its catalogue is
    // cleared. Tests compare it before and after an action and do not rely on its starting value.
    std::uint64_t clearsOf(const ProviderEndpoint& endpoint) const { return world.catalogCache->writeTicket(endpoint.accountKey()).accountGeneration; }
    int panelRequests() const { return static_cast<int>(world.panel.requests().size()); }

    // Declared before controller: members are destroyed in reverse order, so the fixture lets go
    // of the controller while the world it was built from still exists.
    AccountsWorld world;
    std::shared_ptr<AccountsController> controller;
    std::vector<AccountsState> states;
};

TEST_F(AccountsControllerTest, LoadShowsTheListOrATranslatedFailure)
{
    world.seed(QStringLiteral("Panel"), world.panelEndpoint());
    world.seed(QStringLiteral("Lists"), world.playlistEndpoint());
    runTask(controller->loadAccounts());
    ASSERT_GE(states.size(), 2U);
    EXPECT_TRUE(states.front().is<AccountsLoading>());
    const auto* loaded = controller->state().as<AccountsLoaded>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(namesOf(loaded->accounts), (QStringList{QStringLiteral("Panel"), QStringLiteral("Lists")}));
    EXPECT_FALSE(loaded->busy);
    EXPECT_FALSE(loaded->editing);

    // Neither the service nor the local copy can be read.
    AccountsWorld broken;
    broken.boxes.secureStore->seed(SecureBoxManager::kKeyItemName, QStringLiteral("not a key"));
    broken.standin.setFailure(testing::StandinFailure::unreachable);
    auto failing = broken.makeController();
    runTask(failing->loadAccounts());
    const auto* failure = failing->state().as<AccountsFailure>();
    ASSERT_NE(failure, nullptr);
    // Compared with the sentence itself: tr() would go through the same translator and so agree
    // even if the key had no translation.
    EXPECT_EQ(failure->message, QStringLiteral("Your accounts could not be loaded."));
    EXPECT_TRUE(failure->accounts.empty());
    // The log gets the reason by key, while the screen shows only the general sentence.
    EXPECT_EQ(broken.log.linesContaining(QStringLiteral("Load accounts error: home_error_secure_storage_unavailable")).size(), 1);
}

TEST_F(AccountsControllerTest, SelectingChecksTheContentThenMarksTheAccountAsUsed)
{
    const ProviderAccount panel = world.seed(QStringLiteral("Panel"), world.panelEndpoint());
    // A login that the panel does not accept, at an address that does answer, so the refusal comes
    // from the login and not from a panel that is away.
    const ProviderAccount refused = world.seed(
        QStringLiteral("Refused"), ProviderEndpoint(QStringLiteral("bob"), QStringLiteral("wrong"), AccountsWorld::kPanelUrl, AccountSourceType::xtream));
    runTask(controller->loadAccounts());

    // The panel refuses bob: the user stays, nothing is marked or counted.
    EXPECT_FALSE(runTask(controller->selectAccount(refused)));
    EXPECT_EQ(lastMessage(), tr(QStringLiteral("message_account_content_failed")));
    EXPECT_EQ(controller->state().accounts().size(), 2U);
    EXPECT_FALSE(world.selected());
    EXPECT_TRUE(world.analytics->events.isEmpty());
    EXPECT_EQ(world.log.linesContaining(QStringLiteral("Account verification failed: ")).size(), 1);

    // Drops the states of the refused attempt, so sawBusy() speaks for the second selection only.
    states.clear();
    EXPECT_TRUE(runTask(controller->selectAccount(panel)));
    EXPECT_TRUE(sawBusy());
    const auto* loaded = controller->state().as<AccountsLoaded>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->busy);
    ASSERT_TRUE(world.selected());
    EXPECT_EQ(world.selected()->id(), panel.id());
    EXPECT_EQ(world.crashReporter->customKeys.value(QStringLiteral("source_type")).toString(), QStringLiteral("xtream"));
    ASSERT_EQ(world.analytics->events.size(), 1);
    EXPECT_EQ(world.analytics->events[0].name, QStringLiteral("iptv_account_select"));
    EXPECT_EQ(world.analytics->events[0].parameters.value(QStringLiteral("account_count")).toInt(), 2);
}

// Offline the service cannot record the choice; the account the user
// clicked is still the one home opens.
TEST_F(AccountsControllerTest, SelectingOfflineStillMakesTheClickedAccountTheSelectedOne)
{
    const ProviderAccount first = world.seed(QStringLiteral("First"), world.panelEndpoint());
    const ProviderAccount lists = world.seed(QStringLiteral("Lists"), world.playlistEndpoint());
    runTask(controller->loadAccounts());
    ASSERT_TRUE(runTask(controller->selectAccount(first)));
    ASSERT_EQ(world.selected()->id(), first.id());

    // Moves the second choice a minute past the first, so the two selections cannot share one
    // time.
    world.clock->advance(std::chrono::minutes(1));
    // Cuts off the service only; the playlist server still answers, so the content check can pass
    // before the marking fails.
    world.standin.setFailure(testing::StandinFailure::unreachable);
    EXPECT_TRUE(runTask(controller->selectAccount(lists)));
    // The failed record is logged once and does not turn the result of selectAccount() into false.
    EXPECT_EQ(world.log.linesContaining(QStringLiteral("Update last used error: Failed to update last used")).size(), 1);
    ASSERT_TRUE(world.selected());
    EXPECT_EQ(world.selected()->id(), lists.id()) << "home would open " << world.selected()->name().toStdString();
}

TEST_F(AccountsControllerTest, DeletingClearsTheCatalogueAndAFailureKeepsTheList)
{
    const ProviderAccount panel = world.seed(QStringLiteral("Panel"), world.panelEndpoint());
    const ProviderAccount lists = world.seed(QStringLiteral("Lists"), world.playlistEndpoint());
    runTask(controller->loadAccounts());

    const std::uint64_t before = clearsOf(lists.endpoint());
    runTask(controller->deleteAccount(lists.id()));
    const auto* updated = controller->state().as<AccountsUpdated>();
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->message, QStringLiteral("Account deleted."));
    EXPECT_EQ(namesOf(updated->accounts), QStringList{QStringLiteral("Panel")});
    // Exactly one clearing: the catalogue of a deleted account must not stay behind, nor be
    // cleared twice.
    EXPECT_EQ(clearsOf(lists.endpoint()), before + 1);
    ASSERT_EQ(world.analytics->events.size(), 1);
    EXPECT_EQ(world.analytics->events[0].name, QStringLiteral("iptv_account_delete"));
    // Counted after the delete: two accounts were seeded and one is left.
    EXPECT_EQ(world.analytics->events[0].parameters.value(QStringLiteral("account_count")).toInt(), 1);

    // After that save-like state, a delete the service refuses leaves the
    // list on screen.
    world.standin.setFailure(testing::StandinFailure::serverError);
    runTask(controller->deleteAccount(panel.id()));
    const auto* failure = controller->state().as<AccountsFailure>();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->message, tr(QStringLiteral("message_account_delete_failed")));
    EXPECT_EQ(namesOf(failure->accounts), QStringList{QStringLiteral("Panel")});
    EXPECT_EQ(world.log.linesContaining(QStringLiteral("Delete account error: Failed to delete account")).size(), 1);
}

// What adding each kind of account says, and what it stores.
TEST_F(AccountsControllerTest, AddingEachKindGivesTheMessageOfTheTable)
{
    // A panel whose line has run out, and one that refuses the password.
    testing::FakeXtreamPanel::Account lapsed{QStringLiteral("old"), QStringLiteral("pw")};
    // The expiry is given in whole seconds: the clock's milliseconds divided by 1000, less 3600,
    // is one hour ago on the world's clock.
    lapsed.expDate = QByteArray::number(world.clock->now().millisecondsSinceEpoch() / 1000 - 3600);
    world.panel.addAccount(lapsed);
    // All four combinations of http or https, with and without the port, lead to world.missing, so
    // whichever of them the resolution tries, it finds no working panel.
    for (const QString& candidate : {QStringLiteral("http://down.example:8080"), QStringLiteral("https://down.example:8080"),
             QStringLiteral("http://down.example"), QStringLiteral("https://down.example")}) {
        AccountsWorld::route(candidate, world.missing);
    }

    struct Case {
        const char* label;
        QString username;
        QString password;
        QString url;
        AccountSourceType type;
        QString message;
        // No value means that the case must fail and save nothing; the loop picks its checks by
        // it.
        std::optional<QString> storedUrl;
    };
    // Order matters: the checks after the loop read listed[0] as the typed panel. Three of the
    // eight rows save, namely that panel, the playlist and the portal, so saved runs 1, 2, 3 while
    // the five failures leave it as it is. Of the saved ones only the playlist names its channels
    // in the message. The typed address has no scheme and is stored as kPanelUrl, the form that
    // the resolution settled on.
    const std::vector<Case> cases = {
        {"typed panel", AccountsWorld::kPanelUser, QStringLiteral(" s3cret "), QStringLiteral("panel.example:8080"), AccountSourceType::xtream,
            QStringLiteral("Account saved."), AccountsWorld::kPanelUrl},
        {"line run out", QStringLiteral("old"), QStringLiteral("pw"), AccountsWorld::kPanelUrl, AccountSourceType::xtream,
            tr(QStringLiteral("error_endpoint_inactive")), std::nullopt},
        {"wrong password", AccountsWorld::kPanelUser, QStringLiteral("nope"), AccountsWorld::kPanelUrl, AccountSourceType::xtream,
            tr(QStringLiteral("error_endpoint_auth_failed")), std::nullopt},
        {"no panel there", AccountsWorld::kPanelUser, AccountsWorld::kPanelPassword, QStringLiteral("http://down.example:8080"),
            AccountSourceType::xtream, tr(QStringLiteral("error_endpoint_unreachable")), std::nullopt},
        {"playlist", QString(), QString(), world.playlistUrl(), AccountSourceType::m3u, QStringLiteral("Account saved with 3 channels."),
            world.playlistUrl()},
        {"empty playlist", QString(), QString(), world.playlistUrl("/empty.m3u"), AccountSourceType::m3u, tr(QStringLiteral("error_m3u_empty")),
            std::nullopt},
        {"missing playlist", QString(), QString(), world.playlistUrl("/gone.m3u"), AccountSourceType::m3u,
            tr(QStringLiteral("error_m3u_unreachable")), std::nullopt},
        {"portal", AccountsWorld::kMac, QString(), world.portalUrl(), AccountSourceType::stalker, QStringLiteral("Account saved."),
            world.portalUrl()},
    };
    runTask(controller->loadAccounts());
    std::size_t saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        world.analytics->events.clear();
        runTask(controller->addAccount(std::nullopt, c.username, c.password, c.url, c.type));
        EXPECT_EQ(lastMessage(), c.message);
        const std::vector<ProviderAccount> listed = world.listed();
        if (!c.storedUrl) {
            EXPECT_EQ(listed.size(), saved) << "nothing is saved";
            EXPECT_TRUE(controller->state().is<AccountsFailure>());
            continue;
        }
        // A new account is listed last, which is why back() is the one just added and ++saved the
        // new length of the list.
        ASSERT_EQ(listed.size(), ++saved);
        EXPECT_TRUE(controller->state().is<AccountsUpdated>());
        EXPECT_EQ(listed.back().endpoint().url(), *c.storedUrl);
        EXPECT_EQ(listed.back().endpoint().sourceType(), c.type);
        ASSERT_EQ(world.analytics->events.size(), 1);
        EXPECT_EQ(world.analytics->events[0].name, QStringLiteral("iptv_account_add"));
        EXPECT_EQ(world.analytics->events[0].parameters.value(QStringLiteral("account_count")).toInt(), static_cast<int>(saved));
    }
    const std::vector<ProviderAccount> listed = world.listed();
    EXPECT_EQ(listed[0].endpoint().password(), AccountsWorld::kPanelPassword) << "the password is saved without its blanks";
    EXPECT_EQ(listed[0].name(), QStringLiteral("panel.example")) << "an empty name becomes the host";
    // Each of these failures is logged once over the whole table. A missing playlist is logged
    // with a text of its own, not with the key that its message is looked up by.
    EXPECT_EQ(world.log.linesContaining(QStringLiteral("Endpoint resolve failed: error_endpoint_inactive")).size(), 1);
    EXPECT_EQ(world.log.linesContaining(QStringLiteral("Playlist check failed: error_m3u_empty")).size(), 1);
    EXPECT_EQ(world.log.linesContaining(QStringLiteral("Playlist check failed: Playlist unreachable")).size(), 1);
}

TEST_F(AccountsControllerTest, ChannelCountsUseTheLanguagesDigitGrouping)
{
    world.listServer.on("/big.m3u", AccountsWorld::playlistOf(12345));
    // Switched after the controller was made, so the message must be formatted with the language
    // in force when the account is saved.
    world.translator->setLocale(QStringLiteral("de_DE"));
    runTask(controller->loadAccounts());
    runTask(controller->addAccount(QStringLiteral("Groß"), QString(), QString(), world.playlistUrl("/big.m3u"), AccountSourceType::m3u));
    EXPECT_EQ(lastMessage(), QStringLiteral("Konto mit 12.345 Sendern gespeichert."));
    // Without a count the first key is used; the one with channels would have no number to put in.
    EXPECT_EQ(controller->messageWithCount(std::nullopt, QStringLiteral("message_account_save_success"),
                  QStringLiteral("message_account_save_success_channels")),
        QStringLiteral("Konto gespeichert."));
}

// A saved account whose content then does not load stays saved, and the
// form goes on to edit it.
TEST_F(AccountsControllerTest, ASavedAccountWhoseContentFailsBecomesTheEditedOne)
{
    // The panel accepts the login but sends no server information.
    world.panel.setReply(QString(), ScriptedResponse::json(R"({"user_info":{"auth":1,"status":"Active"}})"));
    runTask(controller->loadAccounts());
    runTask(controller->addAccount(QStringLiteral("Half"), AccountsWorld::kPanelUser, AccountsWorld::kPanelPassword, AccountsWorld::kPanelUrl,
        AccountSourceType::xtream));
    const auto* failure = controller->state().as<AccountsFailure>();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->message, tr(QStringLiteral("message_account_content_failed")));
    // With the saved account as the edited one, a further save can go to it instead of adding a
    // second account.
    ASSERT_TRUE(failure->editing);
    EXPECT_EQ(failure->editing->name(), QStringLiteral("Half"));
    EXPECT_EQ(namesOf(failure->accounts), QStringList{QStringLiteral("Half")});
    EXPECT_TRUE(world.analytics->eventNames().contains(QStringLiteral("iptv_account_add")));
}

TEST_F(AccountsControllerTest, UpdatingKeepsTheIdAndKindAndMarksTheCatalogueStale)
{
    const ProviderAccount portal = world.seed(QStringLiteral("Portal"), world.portalEndpoint());
    const ProviderAccount panel = world.seed(QStringLiteral("Panel"), world.panelEndpoint());
    runTask(controller->loadAccounts());

    // A portal is updated through the portal road and stays a portal.
    runTask(controller->updateAccount(portal.id(), QStringLiteral("Living room"), AccountsWorld::kMac.toLower(), QString(), world.portalUrl(),
        AccountSourceType::stalker));
    EXPECT_EQ(lastMessage(), QStringLiteral("Account updated."));
    std::optional<ProviderAccount> stored = AccountsController::findById(portal.id(), world.listed());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name(), QStringLiteral("Living room"));
    EXPECT_EQ(stored->endpoint().sourceType(), AccountSourceType::stalker);
    // Given in small letters, stored in the form of kMac: the update brings the MAC to one
    // spelling.
    EXPECT_EQ(stored->endpoint().username(), AccountsWorld::kMac);
    EXPECT_EQ(stored->endpoint().url(), world.portalUrl());
    EXPECT_TRUE(controller->staleCatalogAccountIds().contains(portal.id()));

    // Its cache is cleared once more when it is next selected, and only then.
    const std::uint64_t clears = clearsOf(stored->endpoint());
    // clears was read after the update, so the one extra clearing belongs to the selection. With a
    // value of 4 there, the first select leads to 5 and takes the id off the stale list; the
    // second finds no id there and leaves it at 5.
    ASSERT_TRUE(runTask(controller->selectAccount(*stored)));
    EXPECT_EQ(clearsOf(stored->endpoint()), clears + 1);
    EXPECT_FALSE(controller->staleCatalogAccountIds().contains(portal.id()));
    ASSERT_TRUE(runTask(controller->selectAccount(*stored)));
    EXPECT_EQ(clearsOf(stored->endpoint()), clears + 1);

    // Editing a panel whose line has run out is not blocked by it; an empty
    // name keeps the old one.
    testing::FakeXtreamPanel::Account lapsed{AccountsWorld::kPanelUser, AccountsWorld::kPanelPassword};
    lapsed.status = "\"Expired\"";
    world.panel.addAccount(lapsed);
    // Adding a line that has run out is refused with error_endpoint_inactive; an update goes
    // through, or its owner could no longer change the account's details.
    runTask(controller->updateAccount(panel.id(), QStringLiteral("  "), AccountsWorld::kPanelUser, AccountsWorld::kPanelPassword,
        AccountsWorld::kPanelUrl, AccountSourceType::xtream));
    EXPECT_EQ(lastMessage(), QStringLiteral("Account updated."));
    EXPECT_EQ(AccountsController::findById(panel.id(), world.listed())->name(), QStringLiteral("Panel"));
}

TEST_F(AccountsControllerTest, UpdateFailures)
{
    const ProviderAccount portal = world.seed(QStringLiteral("Portal"), world.portalEndpoint());
    const ProviderAccount lists = world.seed(QStringLiteral("Lists"), world.playlistEndpoint());
    runTask(controller->loadAccounts());

    // No account has this id, so the update must fail even though the playlist address is a
    // working one.
    runTask(controller->updateAccount(QStringLiteral("gone"), std::nullopt, QString(), QString(), world.playlistUrl(), AccountSourceType::m3u));
    EXPECT_EQ(lastMessage(), tr(QStringLiteral("message_account_update_failed")));

    // The panel fields given to a portal would make it a panel: refused.
    runTask(controller->updateAccount(
        portal.id(), std::nullopt, AccountsWorld::kPanelUser, AccountsWorld::kPanelPassword, AccountsWorld::kPanelUrl, AccountSourceType::xtream));
    EXPECT_EQ(lastMessage(), tr(QStringLiteral("message_account_update_failed")));
    EXPECT_EQ(AccountsController::findById(portal.id(), world.listed())->endpoint().sourceType(), AccountSourceType::stalker);
    ASSERT_TRUE(controller->state().editing());
    EXPECT_EQ(controller->state().editing()->id(), portal.id()) << "a failed update stays in edit mode";

    // Only the update call is made to fail; the service's other requests still work, so the
    // failure comes from the save itself.
    world.standin.setFailure(testing::StandinFailure::serverError, "/rest/v1/rpc/update_account");
    runTask(controller->updateAccount(lists.id(), QStringLiteral("New"), QString(), QString(), world.playlistUrl(), AccountSourceType::m3u));
    EXPECT_EQ(lastMessage(), tr(QStringLiteral("message_account_update_failed")));
    // Over all three failed updates only this one, refused by the service, writes that line.
    EXPECT_EQ(world.log.linesContaining(QStringLiteral("Update account error: Failed to update account")).size(), 1);
}

TEST_F(AccountsControllerTest, EndpointFailuresMapToTheirMessages)
{
    // Three keys have sentences of their own. The rest falls back to the general one: a key
    // without its own sentence here, a text that merely contains a key, as in "Use case threw:
    // error_endpoint_inactive", and no failure at all. The key must therefore match as a whole.
    const std::vector<std::pair<std::optional<Failure>, QString>> cases = {
        {Failure(QStringLiteral("error_endpoint_auth_failed")), QStringLiteral("error_endpoint_auth_failed")},
        {Failure(QStringLiteral("error_endpoint_unreachable")), QStringLiteral("error_endpoint_unreachable")},
        {Failure(QStringLiteral("error_endpoint_inactive")), QStringLiteral("error_endpoint_inactive")},
        {Failure(QStringLiteral("error_endpoint_invalid_url")), QStringLiteral("message_account_save_failed")},
        {Failure(QStringLiteral("Use case threw: error_endpoint_inactive")), QStringLiteral("message_account_save_failed")},
        {std::nullopt, QStringLiteral("message_account_save_failed")},
    };
    for (const auto& [failure, key] : cases) {
        EXPECT_EQ(controller->endpointErrorMessage(failure), tr(key)) << (failure ? failure->message().toStdString() : "none");
    }
}

} // namespace
} // namespace tavelin
