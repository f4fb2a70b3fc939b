/*
 * Drives the dialogs that open after start-up: an announcement first, then an optional update, one
 * at a time. A test publishes both through the gate's state, mounts the host, steps manual time
 * over the delay and answers as the view would. What happened is read from the dialog's fields,
 * the titles collected in shown, the link launcher and the in-memory keychain. The central
 * distinction is between answers stored in the keychain and answers that hold for the current run
 * only. Once the delay is over, a state change or a page change makes the host look again for
 * something to show.
 */
#include "app/core/detached_task.h"
#include "app/kit/config/app_gate_model.h"
#include "app/kit/config/remote_config_cache.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/route_change_notifier.h"
#include "app/root/gate/app_dialogs_host.h"
#include "app/users/guest/guest_migration_prompt_flag.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "platform/system/key_value_preferences.h"
#include "tests/kit/shell_fixture.h"
#include "tests/root/gate/fake_url_launcher.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::waitUntil;

LocalizedText english(const char* value)
{
    LocalizedText text;
    // An empty value adds no entry, so the result has no text in any language instead of an empty
    // English one.
    if (*value) text.set(QStringLiteral("en"), QString::fromUtf8(value));
    return text;
}

// Sets a title but no body; without an action address the dialog is expected to have no primary
// button.
Announcement announcement(const char* id, bool dismissible, const char* title, std::optional<QString> action = std::nullopt)
{
    Announcement a;
    a.id = QString::fromLatin1(id);
    a.dismissible = dismissible;
    a.title = english(title);
    a.actionUrl = std::move(action);
    return a;
}

// Version and build play different parts: the version appears in the dialog's text, the build is
// what gets stored when the user puts the update off. The release notes become the second
// paragraph of the body.
AppUpdateInfo optionalUpdate(std::optional<QString> version, std::optional<qint64> build, std::optional<QString> store = std::nullopt)
{
    AppUpdateInfo update;
    update.status = AppUpdateStatus::optional;
    update.latestVersion = std::move(version);
    update.latestBuild = build;
    update.storeUrl = std::move(store);
    update.releaseNotes = english("Smoother playback");
    return update;
}

// The dialogs host over a navigation stack, a gate model with an in-memory
// keychain and manual time; the test plays the view and answers dialogs.
class PostStartDialogsTest : public ::testing::Test {
protected:
    PostStartDialogsTest()
    {
        translator->initialize(QStringLiteral("en_US"));
        // The observer is added before the first push so that the notifier hears of home too; a
        // push made earlier would have passed it by.
        shell.navigation->addObserver(&routeChanges);
        shell.navigation->pushRoute(QStringLiteral("home"));
        host = std::make_unique<AppDialogsHost>(gate, translator, launcher, *shell.navigation, routeChanges, shell.scheduler);
        QObject::connect(host.get(), &AppDialogsHost::dialogChanged, [this] {
            // Adds a title whenever the signal finds a dialog open, so closing adds nothing and
            // the size of the list can serve as the number of dialogs shown.
            if (host->isDialogShown()) shown.append(host->dialog().value(QStringLiteral("title")).toString());
        });
        QObject::connect(host.get(), &AppDialogsHost::snackRequested, [this](const QString& text) { snacks.append(text); });
    }
    ~PostStartDialogsTest() override
    {
        // The host goes first because it was given references to the navigation and the notifier.
        // The notifier must then be unregistered by hand: it is destroyed before the shell, and
        // the navigation would be left with a dangling pointer.
        host.reset();
        shell.navigation->removeObserver(&routeChanges);
    }

    // Replaces both messages at once: a call that names only an announcement also withdraws an
    // update published earlier. The rest of the state, such as the seen id, is kept.
    void publish(std::optional<Announcement> a, std::optional<AppUpdateInfo> update = std::nullopt)
    {
        AppGateState state = gate->state();
        state.envelope.announcement = std::move(a);
        state.envelope.update = update.value_or(AppUpdateInfo());
        gate->emitState(state);
    }
    void mountAndWait()
    {
        host->mount();
        // 3599 ms and then 1 ms pin the delay to exactly 3600. Callers read the dialog right after
        // this returns, so it is expected to open within that last step.
        shell.scheduler->advance(Milliseconds(3599));
        EXPECT_TRUE(shown.isEmpty()) << "nothing before 3.6 s";
        shell.scheduler->advance(Milliseconds(1));
    }
    // A name the dialog does not have yields an invalid QVariant, which reads as empty text or
    // false, so an emptiness check cannot tell a missing field from an empty one.
    QVariant field(const char* name) const { return host->dialog().value(QString::fromLatin1(name)); }
    // Presses a button and lets the pass go on.
    void press(int choice)
    {
        // Choice 0 is the primary button, 1 the secondary one and 2 a click outside. Storing the
        // answer may take more than one turn of the event loop, which is why many callers go on
        // with waitUntil.
        host->choose(choice);
        QCoreApplication::processEvents();
    }
    void changePage(const char* route)
    {
        shell.navigation->pushRoute(QString::fromLatin1(route));
        // Route changes reach the host through the scheduler; this runs what is already due
        // without moving the time forward.
        shell.scheduler->runDue();
        QCoreApplication::processEvents();
    }

    testing::ShellFixture shell;
    // Needs the scheduler from the shell in its initializer, so it has to stay declared after it.
    RouteChangeNotifier routeChanges{shell.scheduler};
    std::shared_ptr<InMemorySecureStore> keychain = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<AppGateModel> gate =
        std::make_shared<AppGateModel>(nullptr, nullptr, std::make_shared<RemoteConfigCache>(keychain), nullptr);
    std::shared_ptr<Translator> translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
    std::shared_ptr<testing::FakeUrlLauncher> launcher = std::make_shared<testing::FakeUrlLauncher>();
    std::unique_ptr<AppDialogsHost> host;
    QStringList shown;
    QStringList snacks;
};

TEST_F(PostStartDialogsTest, TheAnnouncementComesFirstThenTheUpdateThenNothingMore)
{
    publish(announcement("a1", true, "Welcome"), optionalUpdate(QStringLiteral("2.0.0"), 42));
    mountAndWait();
    ASSERT_TRUE(host->isDialogShown());
    EXPECT_EQ(field("title").toString(), QStringLiteral("Welcome"));
    EXPECT_EQ(field("symbol").toString(), QStringLiteral("campaign"));
    EXPECT_EQ(field("secondaryLabel").toString(), QStringLiteral("Got it"));
    EXPECT_TRUE(field("primaryLabel").toString().isEmpty());

    press(1);
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 2; })) << "the update offer follows at once";
    EXPECT_EQ(keychain->values().value(RemoteConfigCache::kSeenAnnouncementKey), QStringLiteral("a1"));
    EXPECT_EQ(field("title").toString(), QStringLiteral("Update available"));
    EXPECT_EQ(field("body").toString(), QStringLiteral("Tavelin 2.0.0 is available.\n\nSmoother playback"));
    EXPECT_EQ(field("secondaryLabel").toString(), QStringLiteral("Later"));
    EXPECT_TRUE(field("primaryLabel").toString().isEmpty()) << "no store address: no update button";

    press(2);
    ASSERT_TRUE(waitUntil([&] { return keychain->values().contains(RemoteConfigCache::kSkippedBuildKey); }));
    EXPECT_EQ(keychain->values().value(RemoteConfigCache::kSkippedBuildKey), QStringLiteral("42")) << "a click outside puts it off too";
    // Each page change gives the host another chance to show something. Both messages are settled
    // by now, so the count has to stay at 2.
    changePage("search");
    changePage("player");
    EXPECT_EQ(shown.size(), 2);
    EXPECT_FALSE(host->isDialogShown());
}

TEST_F(PostStartDialogsTest, ASeenAnnouncementStaysAwayAndANewIdIsShown)
{
    AppGateState state;
    state.seenAnnouncementId = QStringLiteral("a1");
    // Puts the seen id into the state directly. The publish that follows copies this state, so the
    // id is still there when the same announcement arrives.
    gate->emitState(state);
    publish(announcement("a1", true, "Old news"));
    mountAndWait();
    EXPECT_FALSE(host->isDialogShown());
    // No page change and no further delay: once the host is past its start, the new state alone
    // has to bring up the dialog.
    publish(announcement("a2", true, "Fresh news"));
    ASSERT_TRUE(waitUntil([&] { return host->isDialogShown(); }));
    EXPECT_EQ(field("title").toString(), QStringLiteral("Fresh news"));
}

// What the user closed is what is stored, even when a newer message came in
// while the dialog was open: that one is shown next.
TEST_F(PostStartDialogsTest, ClosingADialogSettlesTheMessageItShowedNotOneThatCameMeanwhile)
{
    publish(announcement("a1", true, "Welcome"));
    mountAndWait();
    ASSERT_EQ(field("title").toString(), QStringLiteral("Welcome"));
    // Arrives while the first dialog is open. If closing stored the id from the current state, a2
    // would be marked as seen without ever having been on screen.
    publish(announcement("a2", true, "Fresh news"));
    press(1);
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(keychain->values().value(RemoteConfigCache::kSeenAnnouncementKey), QStringLiteral("a1"));
    EXPECT_EQ(field("title").toString(), QStringLiteral("Fresh news"));
    press(1);
    ASSERT_TRUE(waitUntil([&] { return keychain->values().value(RemoteConfigCache::kSeenAnnouncementKey) == QStringLiteral("a2"); }));

    // Closed for this run: the same holds.
    publish(announcement("must1", false, "Terms changed"));
    ASSERT_TRUE(waitUntil([&] { return host->isDialogShown(); }));
    publish(announcement("must2", false, "Terms changed again"));
    // Closes must1 for this run only. The mark has to go to the id that was shown, or must2 would
    // be suppressed in its place.
    press(1);
    ASSERT_TRUE(waitUntil([&] { return host->isDialogShown(); }));
    EXPECT_EQ(field("title").toString(), QStringLiteral("Terms changed again"));
    press(1);

    // "Later" on build 42 after build 43 arrived skips 42 only.
    publish(std::nullopt, optionalUpdate(QStringLiteral("2.0.0"), 42));
    ASSERT_TRUE(waitUntil([&] { return host->isDialogShown(); }));
    ASSERT_TRUE(field("body").toString().startsWith(QStringLiteral("Tavelin 2.0.0 is available.")));
    // The open dialog still offers build 42 while the state already says 43. The answer must be
    // stored as 42, so that the next page change finds 43 not yet skipped and offers it.
    publish(std::nullopt, optionalUpdate(QStringLiteral("2.1.0"), 43));
    press(1);
    ASSERT_TRUE(waitUntil([&] { return keychain->values().contains(RemoteConfigCache::kSkippedBuildKey); }));
    EXPECT_EQ(keychain->values().value(RemoteConfigCache::kSkippedBuildKey), QStringLiteral("42"));
    changePage("search");
    ASSERT_TRUE(waitUntil([&] { return host->isDialogShown(); })) << "build 43 is still offered";
    EXPECT_TRUE(field("body").toString().startsWith(QStringLiteral("Tavelin 2.1.0 is available.")));
}

TEST_F(PostStartDialogsTest, AnAnnouncementThatCannotBeDismissedCanStillBeClosedForThisRun)
{
    publish(announcement("must", false, "Terms changed"));
    mountAndWait();
    ASSERT_TRUE(host->isDialogShown());
    EXPECT_FALSE(field("barrierDismissible").toBool());
    EXPECT_EQ(field("secondaryLabel").toString(), QStringLiteral("Close"));
    // The host has to refuse this choice itself; the barrierDismissible field only tells the view
    // how to behave.
    press(2);
    EXPECT_TRUE(host->isDialogShown()) << "a click outside does not close it";
    press(1);
    EXPECT_FALSE(host->isDialogShown());
    // Starts another look with the same announcement still published, so only the host's memory of
    // this run keeps it away.
    changePage("search");
    EXPECT_FALSE(host->isDialogShown()) << "closed for this run";
    EXPECT_FALSE(keychain->values().contains(RemoteConfigCache::kSeenAnnouncementKey)) << "never stored as seen";
}

TEST_F(PostStartDialogsTest, TheActionOfAStickyAnnouncementOpensItsLinkAndShowsItAgain)
{
    publish(announcement("must", false, "Terms changed", QStringLiteral("https://tavelin.tv/terms")));
    mountAndWait();
    ASSERT_EQ(field("primaryLabel").toString(), QStringLiteral("Learn more"));
    press(0);
    // Opening the link does not settle an announcement that cannot be dismissed, so the same one
    // comes up again and the count goes from 1 to 2.
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(launcher->opened, QList<QUrl>{QUrl(QStringLiteral("https://tavelin.tv/terms"))});
    EXPECT_TRUE(host->isDialogShown());
}

TEST_F(PostStartDialogsTest, TheUpdateButtonOpensTheStoreStoresTheSkipAndSaysWhenTheLinkFails)
{
    publish(std::nullopt, optionalUpdate(QStringLiteral("2.0.0"), 42, QStringLiteral("http://tavelin.tv/plain")));
    mountAndWait();
    // The button is offered for any store address; whether the link may be opened is decided only
    // when it is pressed.
    ASSERT_EQ(field("primaryLabel").toString(), QStringLiteral("Update now"));
    press(0);
    ASSERT_TRUE(waitUntil([&] { return snacks.size() == 1; }));
    EXPECT_EQ(snacks.first(), QStringLiteral("The link could not be opened.")) << "plain http is refused";
    // The refusal comes before the launcher is asked, which is why nothing was recorded there.
    EXPECT_TRUE(launcher->opened.isEmpty());
    EXPECT_EQ(keychain->values().value(RemoteConfigCache::kSkippedBuildKey), QStringLiteral("42")) << "still counts as skipped";

    // The second way to fail: this address is acceptable and reaches the launcher, but the
    // launcher reports that it could not open it. The same message is due, and the list of opened
    // links holds this one alone.
    launcher->accepts = false;
    publish(std::nullopt, optionalUpdate(QStringLiteral("2.1.0"), 43, QStringLiteral("https://tavelin.tv/get")));
    ASSERT_TRUE(waitUntil([&] { return host->isDialogShown(); })) << "a newer build is offered";
    press(0);
    ASSERT_TRUE(waitUntil([&] { return snacks.size() == 2; }));
    EXPECT_EQ(launcher->opened, QList<QUrl>{QUrl(QStringLiteral("https://tavelin.tv/get"))});
}

TEST_F(PostStartDialogsTest, AnUpdateWithoutABuildNumberIsPutOffForThisRun)
{
    publish(std::nullopt, optionalUpdate(QStringLiteral("2.0.0"), std::nullopt));
    mountAndWait();
    ASSERT_TRUE(host->isDialogShown());
    // Without a build number there is nothing to store as skipped, so the answer can live only in
    // memory, as the missing key at the end confirms.
    press(1);
    changePage("search");
    changePage("player");
    EXPECT_EQ(shown.size(), 1) << "\"later\" holds for the rest of the run";
    EXPECT_FALSE(keychain->values().contains(RemoteConfigCache::kSkippedBuildKey));

    // The reverse gap: a build is known but no version, and the dialog's text needs one.
    publish(std::nullopt, optionalUpdate(std::nullopt, 50));
    changePage("login");
    EXPECT_FALSE(host->isDialogShown()) << "an update without a version is never offered";
}

TEST_F(PostStartDialogsTest, NothingIsShownOverTheGateOrTheGuestDataQuestion)
{
    // This flag is reached through a free function and is not part of the fixture, so the test has
    // to clear it again. Only non-fatal checks stand in between, so a failed one does not skip the
    // clearing.
    guestMigrationPromptActive().set(true);
    publish(announcement("a1", true, "Hello"));
    mountAndWait();
    EXPECT_FALSE(host->isDialogShown());
    changePage("search");
    EXPECT_FALSE(host->isDialogShown());
    // Neither time nor page changes here: clearing the flag must by itself make the host look
    // again.
    guestMigrationPromptActive().set(false);
    ASSERT_TRUE(waitUntil([&] { return host->isDialogShown(); })) << "the pass runs once the question is answered";
    press(1);

    AppGateState blocked = gate->state();
    blocked.envelope.maintenance = MaintenanceNotice();
    // The second announcement is unseen and would be due, so the maintenance notice in the same
    // state is what has to hold it back.
    blocked.envelope.announcement = announcement("a2", true, "Hidden");
    gate->emitState(blocked);
    changePage("player");
    EXPECT_FALSE(host->isDialogShown()) << "the gate takes over";
}

TEST_F(PostStartDialogsTest, AnAnnouncementWithoutTextIsSkippedAndTheUpdateStillComes)
{
    // With nothing to read, the announcement must not take up the turn of the update behind it.
    // Its id stays out of the keychain because the user has not seen anything.
    publish(announcement("blank", true, ""), optionalUpdate(QStringLiteral("2.0.0"), 42));
    mountAndWait();
    ASSERT_TRUE(host->isDialogShown());
    EXPECT_EQ(field("title").toString(), QStringLiteral("Update available"));
    EXPECT_FALSE(keychain->values().contains(RemoteConfigCache::kSeenAnnouncementKey)) << "not stored as seen";
}

TEST_F(PostStartDialogsTest, AnOpenDialogFollowsALanguageSwitch)
{
    Announcement a = announcement("a1", true, "Hello");
    // The dialog draws on two sources, the announcement's own texts and the translator's labels.
    // Both have German here, so the switch can be checked on each.
    a.title.set(QStringLiteral("de"), QStringLiteral("Hallo"));
    a.severity = AnnouncementSeverity::warning;
    publish(a);
    mountAndWait();
    ASSERT_EQ(field("title").toString(), QStringLiteral("Hello"));
    EXPECT_EQ(field("symbolTone").toString(), QStringLiteral("warning"));
    // The fields are read straight after the switch with no wait, so the open dialog must already
    // be up to date when setLocale returns.
    translator->setLocale(QStringLiteral("de_DE"));
    EXPECT_EQ(field("title").toString(), QStringLiteral("Hallo"));
    EXPECT_EQ(field("secondaryLabel").toString(), QStringLiteral("Verstanden"));
}

} // namespace
} // namespace tavelin
