/*
 * Drives the settings page in a real window: mouse clicks go in, and the checks read item
 * properties, visibility and the fakes behind the controllers. openSettings() must come first,
 * since the other helpers look items up by object name in the window it loads. The page takes the
 * session and the sources when it is built, so a test changes the fakes and then calls
 * reenterSettings() to see the effect. Gates in the fakes hold a running operation so that its
 * busy state can be checked. The feature flags, the unread mark and the app version are shared by
 * the process and are put back after each test.
 */
#include "app/core/state_holder.h"
#include "app/kit/config/app_build_info.h"
#include "app/kit/config/feature_flags.h"
#include "app/kit/support/support_unread_mark.h"
#include "app/kit/telemetry/analytics_consent.h"
#include "app/settings/desktop_settings_model.h"
#include "app/useraccount/change_password_screen.h"
#include "app/useraccount/delete_account_screen.h"
#include "app/tvlogin/approve_tv_login_screen_controller.h"
#include "tests/browse/home/home_scene.h"
#include "tests/root/gate/fake_url_launcher.h"
#include "tests/support/quick_items.h"
#include "tests/support/screenshots.h"
#include "tests/support/source_path.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::FakeAuthRepository;
using testing::findItem;
using testing::waitUntil;

// The settings tab of the home route in a window with the app's navigator
// and dialog host, over the real home and settings controllers.
class SettingsScreenTest : public ::testing::Test {
protected:
    // Prepares what the page reads when it is built, but loads no window yet, so a test can still
    // change fakes, flags and registrations before openSettings().
    void SetUp() override
    {
        world.settingsTab = desktopSettingsTabUrl();
        navigation->registerRoutes({scene.home, changePasswordRoute(), deleteAccountRoute(), approveTvLoginRoute()});
        // The password pane's own form takes these from the container.
        ServiceLocator::instance().registerSingleton<SendPasswordChangeCode>(std::make_shared<SendPasswordChangeCode>(scene.auth, world.logger));
        ServiceLocator::instance().registerSingleton<UpdatePassword>(std::make_shared<UpdatePassword>(scene.auth, world.logger));
        // Warnings from QML are collected so that a failed wait can print them and a test can
        // require that there were none.
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
        scene.answerWith(testing::generatedCatalogue(24));
        scene.auth->currentUser = Result<std::optional<AppUser>>::success(
            AppUser{QStringLiteral("u-1"), QStringLiteral("ada@example.com"), QStringLiteral("Ada Lovelace"), std::nullopt, true, true});
        // Version and build are global to the process, so the old values are kept for TearDown()
        // before fixed ones make the about row predictable.
        savedVersion = appVersion();
        savedBuild = appBuild();
        setAppVersion(QStringLiteral("2.0.1"));
        setAppBuild(15);
    }
    // Undoes what outlives the fixture. The unread mark is told to follow nothing, because the
    // holder a test gave it lived only in that test's body.
    void TearDown() override
    {
        if (window) window->close();
        engine.clearComponentCache();
        FeatureFlags::instance().reset();
        SupportUnreadMark::instance().follow(nullptr, {});
        setAppVersion(savedVersion);
        setAppBuild(savedBuild);
    }

    // Home at that size, then its settings tab.
    void openSettings(QSize size = QSize(1280, 820))
    {
        // The window's QML is found relative to this source file, so the test does not depend on
        // the working directory.
        const QDir home = testing::sourceFolderOf(__FILE__);
        engine.load(QUrl::fromLocalFile(home.filePath(QStringLiteral("../browse/home/qml/HomeTestWindow.qml"))));
        ASSERT_FALSE(engine.rootObjects().isEmpty()) << warnings.join('\n').toStdString();
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        window->resize(size);
        // Clicks are sent to positions in the window, so it has to be on the screen before the
        // first one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        navigation->pushRoute(QStringLiteral("home"));
        ASSERT_TRUE(waitUntil([&] { return find("settingsButton") != nullptr; })) << warnings.join('\n').toStdString();
        click(find("settingsButton"));
        rest();
        ASSERT_TRUE(waitUntil([&] { return shown("desktopSettingsPage"); })) << warnings.join('\n').toStdString();
        // The page is visible before its data has arrived; without this wait a check could read
        // the state of a load still under way.
        ASSERT_TRUE(waitUntil([&] { return !settings()->property("loading").toBool(); }));
    }
    // Leaving the tab and coming back builds the settings page anew.
    void reenterSettings()
    {
        click(find("brandLogo"));
        // The old page has to be gone first, otherwise it would satisfy the wait for the new one
        // below.
        ASSERT_TRUE(waitUntil([&] { return !shown("desktopSettingsPage"); }));
        click(find("settingsButton"));
        rest();
        ASSERT_TRUE(waitUntil([&] { return shown("desktopSettingsPage"); }));
        ASSERT_TRUE(waitUntil([&] { return !settings()->property("loading").toBool(); }));
    }
    // The pointer off every control, in the page's bottom margin.
    void rest() { QTest::mouseMove(window, QPoint(4, window->height() - 4)); }
    // Gives null before the window is loaded, and callers also take null as the sign that no item
    // has that name. Helpers such as textOf() use the result unchecked, so the item must exist by
    // then.
    QQuickItem* find(const char* name) const { return window ? findItem(window->contentItem(), QString::fromLatin1(name)) : nullptr; }
    QQuickItem* find(const QString& name) const { return window ? findItem(window->contentItem(), name) : nullptr; }
    // isVisible() also takes the parents into account, so an item inside a hidden layout counts as
    // not shown. An item scrolled out of view still counts as shown.
    bool shown(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    bool shown(const char* name) const { return shown(QString::fromLatin1(name)); }
    // Looked up on each call rather than kept, because re-entering the tab builds a new page. The
    // page must exist when this is called.
    QObject* settings() const { return find("desktopSettingsPage")->property("settings").value<QObject*>(); }
    QObject* home() const { return settings()->property("home").value<QObject*>(); }
    QString textOf(const char* name) const { return find(name)->property("text").toString(); }
    // The rows share the child name infoValue, so the search starts at the row and not at the
    // window.
    QString valueOf(const char* row) const { return findItem(find(row), QStringLiteral("infoValue"))->property("text").toString(); }
    // Clicks the middle of the item in window coordinates: an item of 220 by 40 whose corner is at
    // (10, 60) is clicked at (120, 80). The item must therefore lie inside the window, scrolled
    // into view if need be. A missing item is reported as a failure before it is used.
    void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void selectSection(const QString& name) { click(find(QStringLiteral("settingsNavItem-") + name)); }
    QStringList navItems() const
    {
        QStringList names;
        QList<QQuickItem*> items;
        testing::collectItems(find("settingsSideNavigation"), items);
        for (QQuickItem* item : items) {
            // The prefix has 16 characters, so mid(16) leaves the section's name:
            // "settingsNavItem-about" gives "about". The names keep the order in which the items
            // were collected, which lets a test compare order as well as content.
            if (item->objectName().startsWith(u"settingsNavItem-")) names.append(item->objectName().mid(16));
        }
        return names;
    }
    // The dialog on top of the window's dialog host, by the name its opener gave it.
    QQuickItem* dialog(const char* name) { return waitUntil([&] { return shown(name); }) ? find(name) : nullptr; }
    // Does nothing unless pictures are wanted, so a functional test can call it at any point. When
    // they are wanted, an empty result counts as a failure.
    void keep(const QString& state, const QString& language = QStringLiteral("en-US"))
    {
        if (!testing::screenshotsWanted()) return;
        EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("settings"), state, language).isEmpty());
    }
    // Ends in English whatever the locale was before, so it suits tests that run in English.
    void keepInEnglishAndGerman(const QString& state)
    {
        keep(state);
        scene.translator->setLocale(QStringLiteral("de_DE"));
        keep(state, QStringLiteral("de-DE"));
        scene.translator->setLocale(QStringLiteral("en_US"));
    }

    // The order of these members matters: scene is built from world, and navigation and engine are
    // taken from scene.
    testing::ShellWorld world;
    testing::HomeScene scene{world, world.clock};
    std::shared_ptr<NavigationService> navigation = scene.navigation;
    QQmlApplicationEngine& engine = scene.engine;
    // Null until openSettings() has run. The window is a root object of the engine, which owns it,
    // so it is closed but not deleted here.
    QQuickWindow* window = nullptr;
    QStringList warnings;
    QString savedVersion;
    std::optional<int> savedBuild;
    // Not registered by SetUp(); a test that opens links puts it into the service locator itself.
    std::shared_ptr<testing::FakeUrlLauncher> launcher = std::make_shared<testing::FakeUrlLauncher>();
};

TEST_F(SettingsScreenTest, SideNavigationFrom900PixelsAndStackedBelow)
{
    openSettings(QSize(900, 820));
    EXPECT_TRUE(shown("settingsSideLayout"));
    EXPECT_FALSE(shown("settingsStackedLayout"));
    EXPECT_EQ(find("settingsSideNavigation")->width(), 220);
    // The column leaves 48 pixels of the window free, which makes 852 here. At 1280 that would be
    // 1232, so there the limit of 972 decides instead.
    EXPECT_EQ(find("settingsColumn")->width(), 900 - 48);
    EXPECT_EQ(settings()->property("section").toString(), QStringLiteral("account")) << "a tab just opened shows the account";
    EXPECT_EQ(navItems(), QStringList({"account", "sources", "categories", "appearance", "support", "about"}));
    EXPECT_TRUE(find("settingsNavItem-account")->property("selected").toBool());

    // One pixel less crosses the limit. The layout follows the resize with a delay, hence the wait
    // before anything is measured.
    window->resize(899, 820);
    ASSERT_TRUE(waitUntil([&] { return shown("settingsStackedLayout"); }));
    EXPECT_FALSE(shown("settingsSideLayout"));
    // Stacked, the sections are visible together without a selection; three of them stand for the
    // rest, each 899 - 48 = 851 pixels wide.
    for (const char* section : {"settingsSection-account", "settingsSection-sources", "settingsSection-about"}) {
        ASSERT_TRUE(shown(section)) << section;
        EXPECT_EQ(find(section)->width(), 899 - 48) << section;
    }

    window->resize(1280, 820);
    ASSERT_TRUE(waitUntil([&] { return shown("settingsSideLayout"); }));
    EXPECT_EQ(find("settingsColumn")->width(), 972) << "at most 972 px wide, centred";
    // The free space is split evenly: 308 pixels are left over, so the column starts at 154.
    EXPECT_EQ(find("settingsColumn")->x(), (1280 - 972) / 2);
    selectSection(QStringLiteral("about"));
    ASSERT_TRUE(waitUntil([&] { return shown("settingsSection-about"); }));
    EXPECT_FALSE(shown("settingsSection-account"));
    EXPECT_EQ(valueOf("versionRow"), QStringLiteral("2.0.1 (15)"));
    EXPECT_EQ(valueOf("appRow"), QStringLiteral("Tavelin Desktop"));
    // Covers both layouts and the change between them, as the warnings are collected from the
    // start of the test.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(SettingsScreenTest, SupportIsHiddenForGuestsAndWhileTheServiceSwitchesItOffAndItsDotIsLive)
{
    // Set before the page is opened, so the section is already missing when the navigation is
    // first built.
    FeatureFlags::instance().readFrom(parseJson(R"({"support_enabled": false})").as_object());
    openSettings();
    EXPECT_FALSE(navItems().contains(QStringLiteral("support")));

    // The flag goes back to its default first, so that being a guest is the only reason left for
    // the section to be hidden.
    FeatureFlags::instance().reset();
    world.guest = true;
    reenterSettings();
    EXPECT_FALSE(navItems().contains(QStringLiteral("support"))) << "a guest has no support";

    world.guest = false;
    // Stands in for the source of unread messages. The mark gets the holder to listen to and a
    // function that reads its present value.
    StateHolder<bool> unread(false);
    SupportUnreadMark::instance().follow(&unread, [&unread] { return unread.state(); });
    reenterSettings();
    ASSERT_TRUE(navItems().contains(QStringLiteral("support")));
    // Fetched once and kept on purpose: the same item has to change below, which shows that the
    // page was not built again.
    QQuickItem* dot = findItem(find("settingsNavItem-support"), QStringLiteral("supportUnreadDot"));
    ASSERT_NE(dot, nullptr);
    EXPECT_FALSE(dot->isVisible());
    EXPECT_FALSE(shown("settingsBadge"));
    // Checked without a wait, so the change must reach both marks during the call itself.
    unread.emitState(true);
    EXPECT_TRUE(dot->isVisible()) << "shown without rebuilding the page";
    EXPECT_TRUE(shown("settingsBadge")) << "and on the settings button of the top bar";
    EXPECT_EQ(dot->width(), 8);
    unread.emitState(false);
    EXPECT_FALSE(dot->isVisible());
}

TEST_F(SettingsScreenTest, TheProfileHeaderForEachKindOfSession)
{
    // Each case pairs the answer of the user read with the guest flag, since the two are
    // independent. A guest is a successful read without a user. A failed read is not a guest: the
    // placeholder replaces the profile, but signing out and the account's own pages stay.
    const struct {
        const char* name;
        Result<std::optional<AppUser>> user;
        bool guest;
        const char* shownItem;
        QString nameText;
        QString emailText;
    } cases[] = {
        {"a user", Result<std::optional<AppUser>>::success(AppUser{QStringLiteral("u"), QStringLiteral("ada@example.com"), QStringLiteral("Ada"), {}, true, true}),
            false, "userProfile", QStringLiteral("Ada"), QStringLiteral("ada@example.com")},
        {"a user without a name", Result<std::optional<AppUser>>::success(AppUser{QStringLiteral("u"), QStringLiteral("ada@example.com"), QString(), {}, true, true}),
            false, "userProfile", QString(), QStringLiteral("ada@example.com")},
        {"a guest", Result<std::optional<AppUser>>::success(std::nullopt), true, "guestProfile", {}, {}},
        {"a failed read", Result<std::optional<AppUser>>::failure(QStringLiteral("no session store")), false, "profilePlaceholder", {}, {}},
    };
    openSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene.auth->currentUser = c.user;
        world.guest = c.guest;
        // Both fakes are set by now; the page already open would keep showing the previous case.
        reenterSettings();
        EXPECT_TRUE(shown(c.shownItem));
        if (QString(c.shownItem) == u"userProfile") {
            // Without a name the item is hidden rather than shown empty, and the address stands
            // alone.
            EXPECT_EQ(shown("profileName"), !c.nameText.isEmpty());
            EXPECT_EQ(textOf("profileEmail"), c.emailText);
            if (!c.nameText.isEmpty()) {
                EXPECT_EQ(textOf("profileName"), c.nameText);
            }
        }
        if (QString(c.shownItem) == u"profilePlaceholder") {
            EXPECT_EQ(textOf("profilePlaceholder"), QStringLiteral("Your profile could not be read."));
        }
        // A guest signs in from here; a user signs out, approves a TV and
        // is offered the account's own pages.
        EXPECT_EQ(shown("signInButton"), c.guest);
        EXPECT_EQ(shown("signOutButton"), !c.guest);
        if (c.guest) {
            EXPECT_TRUE(find("signInButton")->property("primary").toBool());
        }
        EXPECT_EQ(shown("dangerZone"), !c.guest);
        // Asks the loader and not the pane: for a guest the loader is inactive, so the password
        // form is not even created.
        EXPECT_EQ(find("passwordPaneLoader")->property("active").toBool(), !c.guest);
        EXPECT_EQ(shown("approveTvButton"), !c.guest);
        EXPECT_EQ(shown("accountDivider"), !c.guest);
    }
}

TEST_F(SettingsScreenTest, TheSourcesSectionAndItsRefreshButtonBusyWhileTheCatalogueRefreshes)
{
    openSettings();
    selectSection(QStringLiteral("sources"));
    ASSERT_TRUE(waitUntil([&] { return shown("activeSourceRow"); }));
    EXPECT_EQ(valueOf("activeSourceRow"), QStringLiteral("Panel acc-1"));
    EXPECT_EQ(valueOf("serverUrlRow"), QStringLiteral("http://panel.example/acc-1"));

    world.forced->answerWith(testing::generatedCatalogue(30));
    // Closed before the click, so the refresh stays under way until the test opens the gate and
    // the busy state can be seen.
    world.forced->gate.closed = true;
    click(find("refreshCatalogButton"));
    ASSERT_TRUE(waitUntil([&] { return find("refreshCatalogButton")->property("loading").toBool(); }));
    click(find("refreshCatalogButton"));
    // The fake notes one account key per refresh, so a size of 1 after two clicks means that the
    // second one started nothing.
    EXPECT_EQ(world.forced->accountKeys.size(), 1) << "the busy button takes no tap";
    world.forced->gate.open();
    ASSERT_TRUE(waitUntil([&] { return !find("refreshCatalogButton")->property("loading").toBool(); }));

    // With no account left, the row stays and says so, while the address row disappears because it
    // has nothing to show.
    world.accounts->accounts.clear();
    reenterSettings();
    selectSection(QStringLiteral("sources"));
    ASSERT_TRUE(waitUntil([&] { return shown("activeSourceRow"); }));
    EXPECT_EQ(valueOf("activeSourceRow"), QStringLiteral("No source selected"));
    EXPECT_FALSE(shown("serverUrlRow"));
}

TEST_F(SettingsScreenTest, TheLanguageChipsSwitchEveryTextAtOnceAndKeepTheChoice)
{
    openSettings();
    selectSection(QStringLiteral("appearance"));
    ASSERT_TRUE(waitUntil([&] { return shown("languageChips"); }));
    EXPECT_TRUE(find("languageChip-en_US")->property("selected").toBool());
    EXPECT_EQ(findItem(find("settingsNavItem-account"), QStringLiteral("navLabel"))->property("text").toString(), QStringLiteral("Account"));

    click(find("languageChip-de_DE"));
    // No wait here or below: locale, chips and texts must have changed by the time the click
    // returns.
    EXPECT_EQ(scene.translator->locale(), QStringLiteral("de_DE"));
    EXPECT_TRUE(find("languageChip-de_DE")->property("selected").toBool());
    EXPECT_FALSE(find("languageChip-en_US")->property("selected").toBool());
    EXPECT_EQ(findItem(find("settingsNavItem-account"), QStringLiteral("navLabel"))->property("text").toString(), QStringLiteral("Konto"));
    EXPECT_EQ(findItem(find("settingsSection-appearance"), QStringLiteral("sectionTitle"))->property("text").toString(), QStringLiteral("DARSTELLUNG"));
    // The tab bar lies outside the settings page, so this shows that the switch reaches the rest
    // of the window. The expected text comes from the translator, not from a literal.
    EXPECT_EQ(find("tabButton-0")->property("label").toString(), scene.translator->t(QStringLiteral("nav_movies")));
    keep(QStringLiteral("appearance-chosen"), QStringLiteral("de-DE"));

    click(find("languageChip-tr_TR"));
    EXPECT_EQ(findItem(find("settingsSection-appearance"), QStringLiteral("sectionTitle"))->property("text").toString(), QStringLiteral("GÖRÜNÜM"));
    selectSection(QStringLiteral("categories"));
    ASSERT_TRUE(waitUntil([&] { return shown("settingsSection-categories"); }));
    // In Turkish a small i becomes a dotted capital İ. Capitals made without regard to the
    // language would give KATEGORILER.
    EXPECT_EQ(findItem(find("settingsSection-categories"), QStringLiteral("sectionTitle"))->property("text").toString(), QStringLiteral("KATEGORİLER"))
        << "capitals as Turkish writes them";
    selectSection(QStringLiteral("appearance"));
    ASSERT_TRUE(waitUntil([&] { return shown("languageChips"); }));
    click(find("languageChip-en_US"));
    EXPECT_EQ(scene.translator->locale(), QStringLiteral("en_US"));
    EXPECT_EQ(findItem(find("settingsNavItem-account"), QStringLiteral("navLabel"))->property("text").toString(), QStringLiteral("Account"));
}

TEST_F(SettingsScreenTest, TheAboutSectionsConsentCacheAndLinks)
{
    ServiceLocator::instance().registerSingleton<UrlLauncher>(launcher);
    // The artwork folder need not exist yet, and the file could not be opened for writing without
    // it.
    QDir().mkpath(scene.artwork->directory());
    QFile poster(QDir(scene.artwork->directory()).filePath(QStringLiteral("poster.png")));
    ASSERT_TRUE(poster.open(QIODevice::WriteOnly));
    // 1536 bytes are 1.5 times 1024, which the subtitle shows as 1.5 KB. The file is written
    // before the page opens, so that it is there when the size is measured.
    poster.write(QByteArray(1536, 'p'));
    poster.close();

    openSettings();
    selectSection(QStringLiteral("about"));
    ASSERT_TRUE(waitUntil([&] { return textOf("cacheSubtitle") == QStringLiteral("1.5 KB of posters and logos on this computer"); }))
        << textOf("cacheSubtitle").toStdString();
    EXPECT_TRUE(find("consentSwitch")->property("checked").toBool());

    // Off at once, without a question: nothing is collected from now on.
    click(find("analyticsConsentSwitch"));
    // The choice is stored with a delay. The keychain holds it as the text "false", and once it is
    // there the switch and both collectors must agree.
    ASSERT_TRUE(waitUntil([&] { return world.keychain->values().value(kAnalyticsConsentKey) == QStringLiteral("false"); }));
    EXPECT_FALSE(find("consentSwitch")->property("checked").toBool());
    EXPECT_EQ(scene.analytics->collectionEnabled, false);
    EXPECT_EQ(scene.crashReporter->collectionEnabled, false);

    click(find("cacheSettingsTile"));
    QQuickItem* question = dialog("clearCacheDialog");
    ASSERT_NE(question, nullptr);
    click(findItem(question, QStringLiteral("dialogButton-button_cancel")));
    ASSERT_TRUE(waitUntil([&] { return !shown("clearCacheDialog"); }));
    // Cancelling must leave the cache alone. exists() asks the file system, so the closed file
    // object can still answer here and after the clearing.
    EXPECT_TRUE(poster.exists());
    // Clearing has to wait at this gate, which keeps the spinner and the interim text on screen
    // long enough to be checked.
    world.accounts->gate.closed = true;
    click(find("cacheSettingsTile"));
    click(findItem(dialog("clearCacheDialog"), QStringLiteral("dialogButton-settings_cache_clear_action")));
    ASSERT_TRUE(waitUntil([&] { return shown("cacheSpinner"); }));
    EXPECT_EQ(textOf("cacheSubtitle"), QStringLiteral("Clearing…"));
    world.accounts->gate.open();
    ASSERT_TRUE(waitUntil([&] { return textOf("cacheSubtitle") == QStringLiteral("Cleared"); }));
    EXPECT_FALSE(poster.exists());
    EXPECT_FALSE(shown("cacheSpinner"));

    // Without a product site or a service the built-in pages have no
    // address the desktop opens: the link says so.
    click(find("termsLink"));
    ASSERT_TRUE(waitUntil([&] { return shown("snackBar"); }));
    EXPECT_EQ(textOf("snackText"), QStringLiteral("The link could not be opened."));
    EXPECT_TRUE(launcher->opened.isEmpty());
}

// Every section signed in, the guest's account section and the dialogs, in
// English and German at the two sizes the page is tried at (860 px stacks
// the sections); only kept under a display server.
// The account section's password pane: the texts of a first password for a
// user who signs in only through a provider, the code step after the mail,
// and after the set the heading of a change, on the first step, emptied.
TEST_F(SettingsScreenTest, ThePasswordPaneSetsAFirstPasswordAndTurnsToChangingIt)
{
    // The last flag tells whether the user has a password. False makes the pane offer to set a
    // first one.
    scene.auth->currentUser = Result<std::optional<AppUser>>::success(
        AppUser{QStringLiteral("u-1"), QStringLiteral("ada@example.com"), QStringLiteral("Ada Lovelace"), std::nullopt, true, false});
    openSettings();
    selectSection(QStringLiteral("account"));
    ASSERT_TRUE(waitUntil([&] { return shown("passwordSettingsPane"); })) << warnings.join('\n').toStdString();
    EXPECT_TRUE(shown("dangerZone"));
    EXPECT_EQ(textOf("passwordPaneHeading"), scene.translator->t(QStringLiteral("desktop_settings_set_password")));
    EXPECT_TRUE(shown("setPasswordHint"));
    keepInEnglishAndGerman(QStringLiteral("password-pane-set"));
    auto* pane = find("passwordSettingsPane");
    // The form object behind the fields is filled through its properties, so the test does not
    // depend on keyboard focus. The buttons are still clicked.
    auto* form = pane->property("form").value<QObject*>();
    ASSERT_NE(form, nullptr);

    // Checked on submit: a short password, then a repetition that differs.
    form->setProperty("newPassword", QStringLiteral("short"));
    click(find("sendCodeButton"));
    // The form holds translation keys as errors, not the texts shown, so the check holds in any
    // language.
    EXPECT_EQ(form->property("newPasswordError").toString(), QStringLiteral("error_password_too_short"));
    form->setProperty("newPassword", QStringLiteral("new secret 1"));
    form->setProperty("confirmPassword", QStringLiteral("new secret 2"));
    click(find("sendCodeButton"));
    EXPECT_EQ(form->property("confirmPasswordError").toString(), QStringLiteral("error_passwords_do_not_match"));
    // Two refused attempts must not have asked for a mail.
    EXPECT_FALSE(scene.auth->calls.contains(QStringLiteral("sendPasswordChangeCode ada@example.com")));

    // Only the repetition is corrected; the new password is still "new secret 1", so the two now
    // match.
    form->setProperty("confirmPassword", QStringLiteral("new secret 1"));
    click(find("sendCodeButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("codeField"); }));
    // The buttons' row is laid out anew for the code step before it is clicked.
    find("confirmCodeButton")->parentItem()->ensurePolished();
    EXPECT_FALSE(shown("newPasswordField"));
    keepInEnglishAndGerman(QStringLiteral("password-pane-code"));
    // The pane's field takes any text; the code goes without its blanks.
    form->setProperty("code", QStringLiteral("  "));
    click(find("confirmCodeButton"));
    EXPECT_EQ(form->property("codeError").toString(), QStringLiteral("error_verification_code_required"));
    // Changed before the code is confirmed, because the heading follows the user as read after the
    // set: with the last flag now true, it turns to changing a password.
    scene.auth->currentUser = Result<std::optional<AppUser>>::success(
        AppUser{QStringLiteral("u-1"), QStringLiteral("ada@example.com"), QStringLiteral("Ada Lovelace"), std::nullopt, true, true});
    // The blanks around the code are dropped but the letter stays, so "12a456" is what the call
    // below must contain.
    form->setProperty("code", QStringLiteral(" 12a456 "));
    click(find("confirmCodeButton"));
    ASSERT_TRUE(waitUntil([&] { return textOf("passwordPaneHeading") == scene.translator->t(QStringLiteral("desktop_settings_change_password")); }));
    EXPECT_TRUE(scene.auth->calls.contains(QStringLiteral("updatePassword 12a456 ada@example.com new secret 1")));
    EXPECT_TRUE(shown("newPasswordField"));
    // The input and the form are checked separately, since emptying the form's property alone
    // would not prove that the visible field followed.
    EXPECT_TRUE(findItem(find("newPasswordField"), QStringLiteral("fieldInput"))->property("text").toString().isEmpty()) << "the field was emptied";
    EXPECT_TRUE(form->property("newPassword").toString().isEmpty());
    EXPECT_FALSE(shown("setPasswordHint"));
    keepInEnglishAndGerman(QStringLiteral("password-pane-change"));

    // A failed mail is shown, and the first step stays, also after the earlier round's code.
    scene.auth->passwordResult = VoidResult::failure(QStringLiteral("auth.generic"));
    form->setProperty("newPassword", QStringLiteral("another 1"));
    form->setProperty("confirmPassword", QStringLiteral("another 1"));
    // The pane has gone back to its first step, so the row has to be laid out before click() works
    // out the button's position.
    find("sendCodeButton")->parentItem()->ensurePolished();
    click(find("sendCodeButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("errorLine"); }));
    EXPECT_EQ(textOf("errorLine"), scene.translator->t(QStringLiteral("error_send_verification_code")));
    EXPECT_TRUE(shown("newPasswordField"));
    keepInEnglishAndGerman(QStringLiteral("password-pane-error"));
}

TEST_F(SettingsScreenTest, KeepsPicturesOfEverySectionAndDialog)
{
    if (!testing::screenshotsWanted()) GTEST_SKIP() << "pictures are kept only under Xvfb";
    // The picture's address points to the scene's own picture server, so the profile can show an
    // image without the network.
    const auto signedIn = Result<std::optional<AppUser>>::success(AppUser{QStringLiteral("u-1"), QStringLiteral("ada@example.com"),
        QStringLiteral("Ada Lovelace"), scene.pictures.baseUrl() + QStringLiteral("/poster/5.png"), true, true});
    scene.auth->currentUser = signedIn;
    // The line runs out in 24 days of the real time the row is shown at.
    const std::int64_t behind = QDateTime::currentSecsSinceEpoch() - world.clock->now().microsecondsSinceEpoch() / 1000000;
    world.lines->secondsLeft.insert(world.accounts->accounts.front().endpoint().accountKey(), behind + 24 * 86400);
    openSettings();
    // Asked from the controller while a user is signed in, so that support is in the list and a
    // section added later gets its picture too.
    const QStringList sections = settings()->property("sections").toStringList();
    for (const auto& [locale, language] : {std::pair{"en_US", "en-US"}, std::pair{"de_DE", "de-DE"}}) {
        scene.translator->setLocale(QString::fromLatin1(locale));
        const QString lang = QString::fromLatin1(language);
        for (const QSize size : {QSize(1280, 820), QSize(860, 820)}) {
            window->resize(size);
            // Each round ends as a guest, so the signed-in user is put back before the page is
            // built again.
            world.guest = false;
            scene.auth->currentUser = signedIn;
            reenterSettings();
            // Looked up after re-entering, since the page from the round before no longer exists.
            auto* page = find("desktopSettingsPage");
            for (const QString& section : sections) {
                if (size.width() >= 900) {
                    selectSection(section);
                    rest();
                    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("settingsSection-") + section); }));
                    keep(section, lang);
                } else {
                    // Scrolled so that the section stands at the top.
                    QQuickItem* body = find(QStringLiteral("settingsSection-") + section);
                    const qreal top = body->mapToItem(find("settingsColumn"), QPointF(0, 0)).y();
                    const qreal most = page->property("contentHeight").toReal() - page->height();
                    // Keeps the scroll position within the content. With 2000 pixels of content in
                    // a page of 700 the furthest is 1300, so a section at 1500 is shown from 1300.
                    // Content shorter than the page makes that limit negative, and the outer max
                    // turns it into 0.
                    page->setProperty("contentY", std::max<qreal>(0, std::min(top, most)));
                    keep(QStringLiteral("stacked-") + section, lang);
                }
            }
            // Back to the top, so that the sign-out button is inside the window when its centre is
            // clicked.
            page->setProperty("contentY", 0);
            if (size.width() >= 900) selectSection(QStringLiteral("account"));
            click(find("signOutButton"));
            ASSERT_NE(dialog("logoutDialog"), nullptr);
            keep(QStringLiteral("logout-dialog"), lang);
            click(findItem(find("logoutDialog"), QStringLiteral("dialogButton-button_cancel")));
            ASSERT_TRUE(waitUntil([&] { return !shown("logoutDialog"); }));

            if (size.width() >= 900) selectSection(QStringLiteral("about"));
            QQuickItem* tile = find("cacheSettingsTile");
            // Scrolls the tile to about 200 pixels below the top edge, within the same limits as
            // above, so that the click can reach it in the stacked layout as well.
            page->setProperty("contentY",
                std::max<qreal>(0, std::min(tile->mapToItem(find("settingsColumn"), QPointF(0, 0)).y() - 200,
                                       page->property("contentHeight").toReal() - page->height())));
            world.accounts->gate.closed = true;
            click(tile);
            click(findItem(dialog("clearCacheDialog"), QStringLiteral("dialogButton-settings_cache_clear_action")));
            ASSERT_TRUE(waitUntil([&] { return shown("cacheSpinner"); }));
            keep(QStringLiteral("cache-clearing"), lang);
            // Opened again and the spinner waited for, so that the clearing has ended before the
            // page is left and the next round starts with an open gate.
            world.accounts->gate.open();
            ASSERT_TRUE(waitUntil([&] { return !shown("cacheSpinner"); }));

            world.guest = true;
            scene.auth->currentUser = Result<std::optional<AppUser>>::success(std::nullopt);
            reenterSettings();
            keep(QStringLiteral("guest-account"), lang);
            // Asked of the home controller directly, as no control on this page is clicked for it.
            // With the guest flag set, the request brings up the dialog.
            QMetaObject::invokeMethod(home(), "requireSignedInUser");
            ASSERT_NE(dialog("signInRequiredDialog"), nullptr);
            keep(QStringLiteral("sign-in-required-dialog"), lang);
            click(findItem(find("signInRequiredDialog"), QStringLiteral("dialogButton-button_cancel")));
            ASSERT_TRUE(waitUntil([&] { return !shown("signInRequiredDialog"); }));
        }
    }
    scene.translator->setLocale(QStringLiteral("en_US"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

} // namespace
} // namespace tavelin
