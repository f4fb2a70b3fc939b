/*
 * Runs the whole TV settings page inside the navigator and dialog host, from a selected row to its
 * effect. The fixture registers the routes first; a test then opens the page, selects rows by name
 * and watches labels, stored values, open dialogs and the current route. The fixture's world is
 * shared by page and test: the test changes its guest flag and gates there, and reads back
 * sign-outs and stored consent. Page changes need their transition finished before the next one
 * starts.
 */
#include "app/kit/telemetry/analytics_consent.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/settings/desktop_settings_controller.h"
#include "app/settings/tv/tv_settings_screen.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/settings/settings_window_test.h"
#include "tests/support/screenshots.h"

namespace tavelin {
namespace {

using testing::findItem;
using testing::waitUntil;

// The route "tv-settings" in a TV-sized window with the app's navigator and
// dialog host, over the real screen controller, consent controller, player
// settings and home content; the pages it leads to stand in.
class TvSettingsScreenTest : public testing::SettingsWindowTest {
protected:
    void SetUp() override
    {
        // Only the controller factory of the real route is replaced, so the page itself stays the
        // program's own while its services come from the test.
        RouteEntry route = tvSettingsRoute();
        route.createController = [this] {
            // The guest check reads the flag at each call, so a test can turn the user into a
            // guest after the routes are registered. Signing out only adds to a counter and leaves
            // the session as it is.
            return std::make_shared<TvSettingsScreen>(
                TvSettingsScreen::Services{playerSettings, [] { return ServiceLocator::instance().get<AnalyticsConsentController>(); },
                    createDesktopSettingsController, [this] { return world.guest; }, [this] { ++world.signOutsStarted; }, scene.translator},
                world.logger, navigation, world.dialogs);
        };
        navigation->registerRoutes({route, tvLanguageRoute()});
        // The language list is registered with its own route above, so these three are the pages
        // without behaviour.
        standIn({"login", "account-management", "category-visibility"});
    }

    // The page, opened with the home content or without, once its rows are there.
    QQuickItem* openPage(bool withHomeContent)
    {
        if (!openWindow(homeTestQml(QStringLiteral("HomeTestWindow.qml")), QSize(1280, 720))) return nullptr;
        if (withHomeContent) {
            // Loaded before the page opens and handed over as the route's argument. Without that
            // argument the page has no refresh row.
            testing::runTask(world.content->load());
            navigation->pushRoute(QStringLiteral("tv-settings"), QVariant::fromValue(TvSettingsArgs{world.content}));
        } else {
            navigation->pushRoute(QStringLiteral("tv-settings"));
        }
        if (!waitUntil([&] { return find("tv_set_accounts") != nullptr && focused() == QStringLiteral("tv_set_accounts"); })) return nullptr;
        // The account header fills in on its own time. A guest has no address to wait for, so the
        // wait ends at once for them.
        waitUntil([&] { return textOf("headerSubtitle") == QStringLiteral("ada@example.com") || world.guest; });
        return find("tvSettingsList");
    }
    // Rows, dialog buttons and languages all hold their text in a child of this name, so one
    // lookup serves them all. The row has to exist already: nothing here checks for null.
    QString labelOf(const char* row) const { return findItem(find(row), QStringLiteral("dpadRowLabel"))->property("text").toString(); }
    QString focused() const { return find("tvSettingsList") ? find("tvSettingsList")->property("focusedId").toString() : QString(); }
    // An arrow press as the list takes it; the display's other windows may
    // hold the keyboard while the suite runs in parallel.
    void move(bool down) { QMetaObject::invokeMethod(find("tvSettingsList"), "move", Q_ARG(QVariant, down)); }
    // Runs the row directly, whether or not it has the focus, and works for dialog buttons and
    // languages as well.
    void select(const char* row) { QMetaObject::invokeMethod(find(row), "selected"); }
    void keep(const QString& state, const QString& language = QStringLiteral("en-US"))
    {
        // Leaves before the expectation, so a run without pictures doesn't fail for having none.
        if (!testing::screenshotsWanted()) return;
        EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("tv-settings-page"), state, language).isEmpty());
    }

    // Has to stand before the controller below, since members are initialized in this order.
    // Loading and saving share this one store.
    std::shared_ptr<testing::MemoryTrackChoices> playerStore = std::make_shared<testing::MemoryTrackChoices>();
    std::shared_ptr<PlayerSettingsController> playerSettings = std::make_shared<PlayerSettingsController>(
        std::make_shared<LoadPlayerSettings>(playerStore, world.logger), std::make_shared<SavePlayerSettings>(playerStore, world.logger));
};

TEST_F(TvSettingsScreenTest, WithTheHomeContentTheRefreshRowRefreshesAndIsIdleWhileItRuns)
{
    ASSERT_NE(openPage(true), nullptr) << warnings.join('\n').toStdString();
    EXPECT_EQ(textOf("headerTitle"), QStringLiteral("Ada Lovelace"));
    move(true);
    ASSERT_TRUE(waitUntil([&] { return focused() == QStringLiteral("tv_set_refresh"); }));
    EXPECT_EQ(labelOf("tv_set_refresh"), scene.translator->t(QStringLiteral("settings_refresh")));

    world.forced->answerWith(testing::generatedCatalogue(8));
    // Closed before the select, so the refresh stays unfinished and its running label can be seen
    // for as long as the checks need.
    world.forced->gate.closed = true;
    select("tv_set_refresh");
    ASSERT_TRUE(waitUntil([&] { return labelOf("tv_set_refresh") == scene.translator->t(QStringLiteral("settings_refresh_running")); }));
    EXPECT_EQ(find("tv_set_refresh")->property("icon").toString(), QStringLiteral("hourglass_empty"));
    EXPECT_EQ(focused(), QStringLiteral("tv_set_refresh")) << "the rebuilt row keeps the focus";
    keep(QStringLiteral("refreshing"));
    // Selected again while the gate is still closed; the count of 1 shows that no second refresh
    // was started.
    select("tv_set_refresh");
    EXPECT_EQ(world.forced->accountKeys.size(), 1) << "a running refresh takes no second select";
    world.forced->gate.open();
    ASSERT_TRUE(waitUntil([&] { return labelOf("tv_set_refresh") == scene.translator->t(QStringLiteral("settings_refresh")); }));

    const struct {
        const char* row;
        const char* route;
    } opened[] = {{"tv_set_accounts", "account-management"}, {"tv_set_categories", "category-visibility"}, {"tv_set_language", "tv-language"}};
    for (const auto& c : opened) {
        SCOPED_TRACE(c.row);
        select(c.row);
        EXPECT_TRUE(waitUntil([&] { return route() == QString::fromLatin1(c.route); })) << route().toStdString();
        // Each row is tried from the settings page, and the navigator must be idle again before
        // the next route is pushed.
        popBackTo(QStringLiteral("tv-settings"));
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(TvSettingsScreenTest, LightModeAndConsentSwitchAtOnce)
{
    ASSERT_NE(openPage(false), nullptr) << warnings.join('\n').toStdString();
    EXPECT_EQ(find("tv_set_refresh"), nullptr) << "without the home content there is nothing to refresh";
    move(true);
    ASSERT_TRUE(waitUntil([&] { return focused() == QStringLiteral("tv_set_categories"); }));
    ASSERT_TRUE(waitUntil([&] { return find("tv_set_analytics")->property("marked").toBool(); })) << "consent given until refused";

    select("tv_set_light_mode");
    ASSERT_TRUE(waitUntil([&] { return playerSettings->state().lightMode; }));
    // Read without a further wait, so the row has to be up to date as soon as the controller's
    // state is.
    EXPECT_TRUE(find("tv_set_light_mode")->property("marked").toBool());
    EXPECT_EQ(labelOf("tv_set_light_mode"), scene.translator->t(QStringLiteral("tv_settings_light_mode")) + QStringLiteral("  ·  ") +
                                                 scene.translator->t(QStringLiteral("tv_settings_light_mode_on")));
    EXPECT_EQ(find("tv_set_light_mode")->property("icon").toString(), QStringLiteral("flash_on"));

    select("tv_set_analytics");
    ASSERT_TRUE(waitUntil([&] { return world.keychain->values().value(kAnalyticsConsentKey) == QStringLiteral("false"); }));
    EXPECT_EQ(world.dialogs->openCount(), 0) << "no question, unlike the compact switch";
    EXPECT_FALSE(find("tv_set_analytics")->property("marked").toBool());
    EXPECT_EQ(labelOf("tv_set_analytics"), QStringLiteral("Usage statistics and crash reports  ·  Off"));
    // Refusing has to reach the crash reporter as well as the stored value.
    EXPECT_EQ(scene.crashReporter->collectionEnabled, false);
    keep(QStringLiteral("light-mode-consent-off"));

    select("tv_set_light_mode");
    ASSERT_TRUE(waitUntil([&] { return !playerSettings->state().lightMode; }));
    // The same row switches back, and consent is then stored as "true" rather than removed.
    select("tv_set_analytics");
    ASSERT_TRUE(waitUntil([&] { return world.keychain->values().value(kAnalyticsConsentKey) == QStringLiteral("true"); }));
}

TEST_F(TvSettingsScreenTest, SignOutAsksOnTheTvDialogAndAGuestSignsIn)
{
    ASSERT_NE(openPage(false), nullptr) << warnings.join('\n').toStdString();
    EXPECT_EQ(labelOf("tv_set_logout"), QStringLiteral("Sign out"));
    struct Answer {
        const char* name;
        const char* button; // none: dismissed by Escape
    };
    // Both ways of saying no must leave the page open and the counter at 0. The question is asked
    // anew each time, so the earlier dialog has to be gone first.
    for (const Answer& answer : {Answer{"cancelled", "tv_confirm_cancel"}, Answer{"dismissed", nullptr}}) {
        SCOPED_TRACE(answer.name);
        select("tv_set_logout");
        ASSERT_TRUE(waitUntil([&] { return shown("tvLogoutDialog"); }));
        // In a window that isn't active no item gets the active focus, so the wait accepts that
        // case too. The plain focus checked next holds either way.
        ASSERT_TRUE(waitUntil([&] { return find("tv_confirm_cancel")->hasActiveFocus() || !window->isActive(); }));
        EXPECT_TRUE(find("tv_confirm_cancel")->hasFocus()) << "cancel has the first focus";
        EXPECT_EQ(textOf("tvDialogTitle"), QStringLiteral("Sign out"));
        EXPECT_EQ(labelOf("tv_confirm_ok"), QStringLiteral("Sign out"));
        if (QString(answer.name) == u"cancelled") keep(QStringLiteral("logout-dialog"));
        if (answer.button) {
            select(answer.button);
        } else {
            QTest::keyClick(window, Qt::Key_Escape);
        }
        ASSERT_TRUE(waitUntil([&] { return gone("tvLogoutDialog"); }));
        EXPECT_EQ(route(), QStringLiteral("tv-settings"));
        EXPECT_EQ(world.signOutsStarted, 0);
    }
    select("tv_set_logout");
    ASSERT_TRUE(waitUntil([&] { return shown("tvLogoutDialog"); }));
    select("tv_confirm_ok");
    ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("login"); }));
    EXPECT_EQ(world.signOutsStarted, 1);
    // Settings must not remain below the sign-in page, where going back would reach it after
    // signing out.
    EXPECT_EQ(navigation->depth(), 1) << "sign-in is the only page";

    // The test's sign-out only counts, so the session is ended by hand here, in both the flag and
    // the current user.
    world.guest = true;
    scene.auth->currentUser = Result<std::optional<AppUser>>::success(std::nullopt);
    world.scheduler->advance(Milliseconds(300));
    navigation->goAsRootRoute(QStringLiteral("tv-settings"));
    ASSERT_TRUE(waitUntil([&] { return find("tv_set_logout") != nullptr && !find("navigator")->property("busy").toBool(); }));
    EXPECT_EQ(labelOf("tv_set_logout"), scene.translator->t(QStringLiteral("button_sign_in_or_register")));
    EXPECT_TRUE(shown("guestAccountCard"));
    // The clock is moved on here too, as after going back, because the select below changes the
    // route again.
    world.scheduler->advance(Milliseconds(300));
    select("tv_set_logout");
    ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("login"); }));
    // Still 1 from the sign-out before, so the guest's select led to sign-in without another.
    EXPECT_EQ(world.signOutsStarted, 1) << "a guest has nothing to sign out";
}

TEST_F(TvSettingsScreenTest, TheLanguageListMarksTheCurrentLanguageAndStaysOpen)
{
    ASSERT_NE(openPage(false), nullptr) << warnings.join('\n').toStdString();
    EXPECT_EQ(labelOf("tv_set_language"), QStringLiteral("Language  ·  English"));
    select("tv_set_language");
    ASSERT_TRUE(waitUntil([&] { return shown("tvLanguagePage") && find("tv_lang_en") != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return find("tv_lang_en")->hasFocus(); })) << "the current language has the focus";
    EXPECT_TRUE(find("tv_lang_en")->property("marked").toBool());
    EXPECT_EQ(find("tv_lang_en")->property("icon").toString(), QStringLiteral("check"));
    EXPECT_EQ(labelOf("tv_lang_en"), QStringLiteral("English"));
    // Another language shows its own name and then its name in the current language; the current
    // one shows a single name. After the switch to German it is English that reads "English  ·
    // Englisch".
    EXPECT_EQ(labelOf("tv_lang_de"), QStringLiteral("Deutsch  ·  German"));
    keep(QStringLiteral("language-list"));

    select("tv_lang_de");
    // Checked straight after the select: the language changes at once, with no confirmation and no
    // wait.
    EXPECT_EQ(scene.translator->locale(), QStringLiteral("de_DE"));
    EXPECT_EQ(route(), QStringLiteral("tv-language")) << "the list stays open";
    EXPECT_TRUE(find("tv_lang_de")->property("marked").toBool());
    EXPECT_FALSE(find("tv_lang_en")->property("marked").toBool());
    EXPECT_EQ(labelOf("tv_lang_en"), QStringLiteral("English  ·  Englisch"));

    // Down from the last language goes nowhere, up from the first neither.
    find("tv_lang_it")->forceActiveFocus();
    // Sent to the item itself, so the key arrives even when the window isn't active.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(find("tv_lang_it"), &down);
    EXPECT_TRUE(find("tv_lang_it")->hasFocus());
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(find("tv_lang_it"), &up);
    // Up does move, to the language before, which shows that the keys are handled and that Down
    // stayed put because the list ends there.
    EXPECT_TRUE(find("tv_lang_fr")->hasFocus());

    navigation->popRouteIfPossible();
    ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("tv-settings"); }));
    // The settings page was opened in English and lay below the list during the switch, so its
    // labels must follow the locale without being opened again.
    EXPECT_EQ(labelOf("tv_set_language"), QStringLiteral("Sprache  ·  Deutsch"));
}

// The page and its dialog in English and German; only kept under a display server.
TEST_F(TvSettingsScreenTest, KeepsPicturesOfThePage)
{
    if (!testing::screenshotsWanted()) GTEST_SKIP() << "pictures are kept only under Xvfb";
    ASSERT_NE(openPage(true), nullptr) << warnings.join('\n').toStdString();
    // The first of each pair is the translator's locale, the second the language the picture is
    // kept under.
    for (const auto& [locale, language] : {std::pair{"en_US", "en-US"}, std::pair{"de_DE", "de-DE"}}) {
        // Switched while the page is open, so the second round shows the same page with new
        // labels.
        scene.translator->setLocale(QString::fromLatin1(locale));
        keep(QStringLiteral("accounts-focused"), QString::fromLatin1(language));
        select("tv_set_logout");
        ASSERT_TRUE(waitUntil([&] { return shown("tvLogoutDialog"); }));
        keep(QStringLiteral("logout-question"), QString::fromLatin1(language));
        select("tv_confirm_cancel");
        // The dialog has to be gone before the next round, or its select could meet the old
        // question.
        ASSERT_TRUE(waitUntil([&] { return gone("tvLogoutDialog"); }));
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

} // namespace
} // namespace tavelin
