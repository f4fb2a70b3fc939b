/*
 * Runs the compact settings list inside the home page in a real window and checks its rows, their
 * targets, the consent question, the language sheet and the unread badge. A test opens the window
 * with openList, changes the session or flags, and calls reopenList to have the list built anew.
 * Items are found by object name and clicked after scrolling, and results are awaited because
 * pages, dialogs and stored values may follow later. Pictures are taken along the way only when
 * they are wanted.
 */
#include "app/kit/config/feature_flags.h"
#include "app/kit/support/support_unread_mark.h"
#include "app/kit/telemetry/analytics_consent.h"
#include "app/settings/desktop_settings_model.h"
#include "tests/settings/settings_window_test.h"
#include "tests/support/screenshots.h"

namespace tavelin {
namespace {

using testing::findItem;
using testing::waitUntil;

// The compact settings list as the settings tab of the real home page in a
// phone-sized window; the pages it leads to stand in.
class CompactSettingsScreenTest : public testing::SettingsWindowTest {
protected:
    void SetUp() override
    {
        // Set before any window is opened, so that the home page finds the real settings list for
        // its tab.
        world.compactSettingsTab = compactSettingsScreenUrl();
        navigation->registerRoutes({scene.home});
        standIn({"login", "account-management", "category-visibility", "change-password", "favorites", "approve-tv-login", "support", "delete-account"});
    }
    void TearDown() override
    {
        // The flags and the unread mark are shared by the whole process, so what one test set
        // would otherwise reach the next. The mark is also told to follow nothing, because the
        // holders it follows in these tests are local to a test body.
        FeatureFlags::instance().reset();
        SupportUnreadMark::instance().follow(nullptr, {});
        SettingsWindowTest::TearDown();
    }

    // The list in a window of a phone's size, once the account header is read.
    void openList(QSize size = QSize(400, 860))
    {
        ASSERT_TRUE(openWindow(homeTestQml(QStringLiteral("HomeTestWindow.qml")), size)) << warnings.join('\n').toStdString();
        navigation->pushRoute(QStringLiteral("home"));
        // An ASSERT inside a helper only leaves that helper. This wrapper makes the caller stop
        // too, and the same goes for the other calls of this kind.
        ASSERT_NO_FATAL_FAILURE(showSettingsTab());
        // Parks the pointer near the top right corner, at (398, 2) in the default window, away
        // from the middle of the rows.
        QTest::mouseMove(window, QPoint(window->width() - 2, 2));
    }
    // The compact shell's settings tab, once the account header is read.
    void showSettingsTab()
    {
        ASSERT_TRUE(waitUntil([&] { return shown("compactTabButton-3"); })) << warnings.join('\n').toStdString();
        click(find("compactTabButton-3"));
        ASSERT_TRUE(waitUntil([&] { return shown("compactSettingsScreen"); })) << warnings.join('\n').toStdString();
        // For a guest the card itself is the sign of readiness. For a user the header first shows
        // an ellipsis, and any other text means the account read has ended, even if it failed.
        ASSERT_TRUE(waitUntil([&] { return world.guest ? shown("guestAccountCard") : textOf("headerSubtitle") != QStringLiteral("…"); }));
    }
    // Shown again, as after a change of session: read anew.
    void reopenList()
    {
        navigation->goAsRootRoute(QStringLiteral("login"));
        // Waits for the old list to be gone. Otherwise the lookups after the return to home could
        // still find the old items with the old session.
        ASSERT_TRUE(waitUntil([&] { return !find("compactSettingsScreen"); }));
        navigation->goAsRootRoute(QStringLiteral("home"));
        ASSERT_NO_FATAL_FAILURE(showSettingsTab());
    }
    // The title is searched inside the row, since the rows share the object name rowTitle.
    QString titleOf(const char* row) const { return findItem(find(row), QStringLiteral("rowTitle"))->property("text").toString(); }
    // The list's rows as shown, top to bottom.
    QStringList shownRows() const
    {
        QStringList names;
        // Looks at direct children only. The row deleteAccountRow, tapped in a later test, is
        // therefore not listed by itself; its place is taken by dangerZoneTile. Hidden and unnamed
        // children are left out.
        for (QQuickItem* item : find("compactSettingsRows")->childItems()) {
            if (item->isVisible() && !item->objectName().isEmpty()) names.append(item->objectName());
        }
        return names;
    }
    // Brought into view, then clicked in its middle.
    void tap(const char* name)
    {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name;
        auto* list = find("compactSettingsList");
        // Measured against the scrolled content and not the window, so the value does not depend
        // on how far the list is scrolled now.
        const qreal top = item->mapToItem(find("compactSettingsRows"), QPointF(0, 0)).y();
        // The furthest the list can scroll. It is 0 when the content is shorter than the view,
        // which also keeps the range for clamp valid.
        const qreal most = std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
        // Leaves 80 pixels above the item where possible. With content of 1200 and a view of 700
        // the limit is 500: an item at 900 asks for 820 and gets 500, one at 40 asks for -40 and
        // gets 0.
        list->setProperty("contentY", std::clamp<qreal>(top - 80, 0, most));
        click(item);
    }
    // Gives null when the dialog does not appear in time, so callers must check before they look
    // inside it.
    QQuickItem* dialog(const char* name) { return waitUntil([&] { return shown(name); }) ? find(name) : nullptr; }
    void keep(const QString& state, const QString& language = QStringLiteral("en-US"))
    {
        // Does nothing in a run without pictures, so tests can call it freely at any interesting
        // moment.
        if (!testing::screenshotsWanted()) return;
        EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("compact-settings"), state, language).isEmpty());
    }
};

TEST_F(CompactSettingsScreenTest, TheRowsOfAUserAndOfAGuest)
{
    const QStringList signedIn{"settingsAccountHeader", "accountManagementRow", "categoriesRow", "passwordRow", "favoritesRow", "approveTvRow",
        "languageRow", "compactConsentSwitch", "compactCacheTile", "privacyRow", "termsRow", "supportRow", "signOutRow", "dangerZoneTile"};
    // Derived from the full list, so the two signed-in cases can differ in the support row alone.
    QStringList withoutSupport = signedIn;
    withoutSupport.removeAll(QStringLiteral("supportRow"));
    const struct {
        const char* name;
        bool guest;
        bool supportEnabled;
        QStringList rows;
        // The row that ends or starts a session, with the text key its title must show: sign out
        // for a user, sign in for a guest.
        const char* lastActionRow;
        const char* lastActionKey;
    } cases[] = {
        {"a user", false, true, signedIn, "signOutRow", "dialog_logout_title"},
        {"a user while the service has support off", false, false, withoutSupport, "signOutRow", "dialog_logout_title"},
        {"a guest", true, true,
            {"settingsAccountHeader", "accountManagementRow", "categoriesRow", "favoritesRow", "languageRow", "compactConsentSwitch", "compactCacheTile",
                "privacyRow", "termsRow", "signInRow"},
            "signInRow", "button_sign_in_or_register"},
    };
    openList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the list is reopened, as the rows are checked on a freshly built list. In the
        // guest case support is on and the row is still expected to be absent.
        FeatureFlags::instance().readFrom(parseJson(c.supportEnabled ? R"({"support_enabled": true})" : R"({"support_enabled": false})").as_object());
        if (c.guest) {
            beGuest();
        } else {
            signIn();
        }
        reopenList();
        EXPECT_EQ(shownRows(), c.rows);
        EXPECT_EQ(titleOf(c.lastActionRow), scene.translator->t(QString::fromLatin1(c.lastActionKey)));
        // Card and header row exclude each other, so both are checked in every case.
        EXPECT_EQ(shown("guestAccountCard"), c.guest);
        EXPECT_EQ(shown("accountHeaderRow"), !c.guest);
    }
    // The last case left a guest session, so a user is signed in again before the header texts are
    // read.
    signIn();
    reopenList();
    EXPECT_EQ(textOf("headerTitle"), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(textOf("headerSubtitle"), QStringLiteral("ada@example.com"));
    EXPECT_EQ(textOf("compactSettingsTitle"), QStringLiteral("Settings"));

    // Without a name the title names the account; a failed read says so.
    scene.auth->currentUser = Result<std::optional<AppUser>>::success(
        AppUser{QStringLiteral("u-1"), QStringLiteral("ada@example.com"), QString(), std::nullopt, true, true});
    reopenList();
    EXPECT_EQ(textOf("headerTitle"), scene.translator->t(QStringLiteral("desktop_settings_section_account")));
    scene.auth->currentUser = Result<std::optional<AppUser>>::failure(QStringLiteral("no session store"));
    reopenList();
    // The failed read ends the waiting as well, since this text is not the ellipsis that
    // showSettingsTab waits to see replaced.
    EXPECT_EQ(textOf("headerSubtitle"), scene.translator->t(QStringLiteral("desktop_settings_profile_unknown")));
    // Checked once at the end, so it covers every session and flag combination shown above.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(CompactSettingsScreenTest, TheRowsLeadToTheirPagesAndSignOutAsks)
{
    const struct {
        const char* row;
        const char* route;
    } cases[] = {
        {"accountManagementRow", "account-management"},
        {"categoriesRow", "category-visibility"},
        {"passwordRow", "change-password"},
        {"favoritesRow", "favorites"},
        {"approveTvRow", "approve-tv-login"},
        {"supportRow", "support"},
        {"deleteAccountRow", "delete-account"},
    };
    openList();
    // The favourites row is part of the loop below, so the content has to be loaded before the
    // first tap.
    ASSERT_TRUE(waitUntil([&] { return world.content->loadedState() != nullptr; })) << "favourites open only over loaded content";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        tap(c.row);
        EXPECT_TRUE(waitUntil([&] { return route() == QString::fromLatin1(c.route); })) << route().toStdString();
        // Goes back to the list after each page, so every row is tapped from the same starting
        // point.
        popBackTo(QStringLiteral("home"));
    }

    tap("signOutRow");
    QQuickItem* question = dialog("logoutDialog");
    ASSERT_NE(question, nullptr);
    keep(QStringLiteral("logout-dialog"));
    // Searched within the dialog. The button is named after the same text key that titles the
    // sign-out row.
    click(findItem(question, QStringLiteral("dialogButton-dialog_logout_title")));
    EXPECT_TRUE(waitUntil([&] { return route() == QStringLiteral("login"); }));
    EXPECT_EQ(world.signOutsStarted, 1);
    // Home must not remain underneath, or going back from the sign-in page would lead into the
    // account just left.
    EXPECT_EQ(navigation->depth(), 1) << "sign-in is the only page";

    beGuest();
    navigation->goAsRootRoute(QStringLiteral("home"));
    ASSERT_NO_FATAL_FAILURE(showSettingsTab());
    // The switch to home may still be in progress. Waiting for it keeps the tap from falling into
    // a running page change.
    ASSERT_TRUE(waitUntil([&] { return !find("navigator")->property("busy").toBool(); }));
    tap("guestSignInButton");
    EXPECT_TRUE(waitUntil([&] { return route() == QStringLiteral("login"); }));
    // The count still stands at 1 from the user's sign-out, so the guest reached the login page
    // without starting another.
    EXPECT_EQ(world.signOutsStarted, 1) << "a guest has nothing to sign out";
}

TEST_F(CompactSettingsScreenTest, SwitchingConsentOffAsksFirst)
{
    openList();
    QQuickItem* consent = find("compactConsentSwitch");
    // Consent counts as on before anything is stored; the check for a missing key further down
    // relies on that.
    ASSERT_TRUE(waitUntil([&] { return consent->property("checked").toBool(); }));
    EXPECT_EQ(findItem(consent, QStringLiteral("consentSwitch")) != nullptr, true);

    struct Answer {
        const char* name;
        const char* button; // none: dismissed by Escape
        bool stillOn;
    };
    // Confirmed has to come last. The two other answers leave the switch on, so the next tap asks
    // again, whereas a tap on a switch that is off turns it on without a question.
    for (const Answer& answer : {Answer{"cancelled", "dialogButton-button_cancel", true}, Answer{"dismissed", nullptr, true},
             Answer{"confirmed", "dialogButton-analytics_consent_disable_confirm", false}}) {
        SCOPED_TRACE(answer.name);
        tap("compactConsentSwitch");
        QQuickItem* question = dialog("consentOffDialog");
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(findItem(question, QStringLiteral("dialogTitle"))->property("text").toString(), QStringLiteral("Turn off usage statistics?"));
        // For the confirmed answer the switch is not checked at this point; its final position is
        // checked after the loop.
        if (answer.stillOn) {
            EXPECT_TRUE(consent->property("checked").toBool()) << "nothing changes while it asks";
        }
        if (QString(answer.name) == u"cancelled") keep(QStringLiteral("consent-question"));
        if (answer.button) {
            click(findItem(question, QString::fromLatin1(answer.button)));
        } else {
            QTest::keyClick(window, Qt::Key_Escape);
        }
        ASSERT_TRUE(waitUntil([&] { return !shown("consentOffDialog"); }));
        if (answer.stillOn) {
            // Proving that nothing happens needs some time to pass, so a late write or change
            // would have its chance to show here.
            QTest::qWait(50);
            EXPECT_TRUE(consent->property("checked").toBool());
            EXPECT_FALSE(world.keychain->values().contains(kAnalyticsConsentKey)) << "nothing is written";
            // The reporter has no value at all yet, which is stricter than still being on: it was
            // not told anything.
            EXPECT_FALSE(scene.crashReporter->collectionEnabled.has_value());
        }
    }
    // Written after the dialog has closed, so it is awaited. The choice is stored as the text
    // false, not removed.
    ASSERT_TRUE(waitUntil([&] { return world.keychain->values().value(kAnalyticsConsentKey) == QStringLiteral("false"); }));
    EXPECT_FALSE(consent->property("checked").toBool());
    EXPECT_EQ(scene.analytics->collectionEnabled, false);
    EXPECT_EQ(scene.crashReporter->collectionEnabled, false);

    // Back on without a question.
    tap("compactConsentSwitch");
    ASSERT_TRUE(waitUntil([&] { return world.keychain->values().value(kAnalyticsConsentKey) == QStringLiteral("true"); }));
    EXPECT_FALSE(shown("consentOffDialog"));
    // The stored value and the crash reporter must both follow the way back, not only the switch.
    EXPECT_EQ(scene.crashReporter->collectionEnabled, true);
}

TEST_F(CompactSettingsScreenTest, TheLanguageSheetClosesBeforeTheTextsChange)
{
    openList();
    EXPECT_EQ(findItem(find("languageRow"), QStringLiteral("rowSubtitle"))->property("text").toString(), QStringLiteral("English"));
    tap("languageRow");
    ASSERT_TRUE(waitUntil([&] { return shown("languageSheetHost"); }));
    EXPECT_EQ(textOf("languageSheetTitle"), QStringLiteral("Choose a language"));
    // Each language row is named after its locale, such as languageRow-en_US, while languageRow
    // alone is the row in the settings list.
    QQuickItem* english = find("languageRow-en_US");
    ASSERT_NE(english, nullptr);
    EXPECT_TRUE(findItem(english, QStringLiteral("languageCheck"))->isVisible());
    // The subtitle gives the language's name in the current interface language. For English under
    // English it would repeat the title; for German it reads German.
    EXPECT_FALSE(findItem(english, QStringLiteral("languageSubtitle"))->isVisible()) << "no subtitle where it says the same";
    EXPECT_EQ(findItem(find("languageRow-de_DE"), QStringLiteral("languageSubtitle"))->property("text").toString(), QStringLiteral("German"));
    keep(QStringLiteral("language-sheet"));

    QQuickItem* sheet = find("languageSheetHost");
    // Starts as true, so the test also fails if the locale signal never arrives.
    bool openWhenSwitched = true;
    // Looks at the sheet at the very moment the locale changes. Checking after the click would
    // only show the end result and not the order of the two steps.
    const QMetaObject::Connection watch =
        QObject::connect(scene.translator.get(), &Translator::localeChanged, sheet, [&] { openWhenSwitched = sheet->isVisible(); });
    click(find("languageRow-de_DE"));
    // The lambda refers to a local flag and is needed for this one switch only.
    QObject::disconnect(watch);
    ASSERT_EQ(scene.translator->locale(), QStringLiteral("de_DE"));
    EXPECT_FALSE(openWhenSwitched) << "the sheet was gone first";
    // The row names the language in that language, so it now reads Deutsch and not German.
    EXPECT_EQ(findItem(find("languageRow"), QStringLiteral("rowSubtitle"))->property("text").toString(), QStringLiteral("Deutsch"));
    EXPECT_EQ(textOf("compactSettingsTitle"), QStringLiteral("Einstellungen"));

    // A tap beside the sheet closes it and switches nothing.
    tap("languageRow");
    ASSERT_TRUE(waitUntil([&] { return shown("languageSheetHost"); }));
    // Centred and 20 pixels from the top, which lies outside the sheet.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() / 2, 20));
    EXPECT_TRUE(waitUntil([&] { return !shown("languageSheetHost"); }));
    EXPECT_EQ(scene.translator->locale(), QStringLiteral("de_DE"));
}

TEST_F(CompactSettingsScreenTest, TheSupportRowCarriesTheUnreadBadge)
{
    StateHolder<bool> unread(false);
    // The mark gets the holder whose changes it follows and a function that reads the current
    // value. The holder is declared first and outlives every use in this test.
    SupportUnreadMark::instance().follow(&unread, [&unread] { return unread.state(); });
    openList();
    QQuickItem* badge = findItem(find("supportRow"), QStringLiteral("rowBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible());
    unread.emitState(true);
    // Checked without waiting: the badge has to follow within the emit call itself.
    EXPECT_TRUE(badge->isVisible());
    unread.emitState(false);
    EXPECT_FALSE(badge->isVisible());
}

// The list at the top and scrolled to its end, signed in and as a guest,
// in English and German; only kept under a display server.
TEST_F(CompactSettingsScreenTest, KeepsPicturesOfTheList)
{
    if (!testing::screenshotsWanted()) GTEST_SKIP() << "pictures are kept only under Xvfb";
    // Unread from the start, so the user's pictures include the badge on the support row.
    StateHolder<bool> unread(true);
    SupportUnreadMark::instance().follow(&unread, [&unread] { return unread.state(); });
    openList();
    for (const auto& [locale, language] : {std::pair{"en_US", "en-US"}, std::pair{"de_DE", "de-DE"}}) {
        // The language is changed before the list is reopened, so the pictures show a list built
        // in that language.
        scene.translator->setLocale(QString::fromLatin1(locale));
        const QString lang = QString::fromLatin1(language);
        for (const bool guest : {false, true}) {
            if (guest) beGuest(); else signIn();
            reopenList();
            // Reopening clicked the tab button and left the pointer there. Moving it off keeps any
            // hover effect out of the picture.
            QTest::mouseMove(window, QPoint(window->width() - 2, 2));
            const QString who = guest ? QStringLiteral("guest") : QStringLiteral("user");
            auto* list = find("compactSettingsList");
            list->setProperty("contentY", 0);
            keep(who + QStringLiteral("-top"), lang);
            // Scrolls to the end by the same limit that tap uses, or stays at 0 if everything
            // fits.
            list->setProperty("contentY", std::max<qreal>(0, list->property("contentHeight").toReal() - list->height()));
            keep(who + QStringLiteral("-end"), lang);
        }
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

} // namespace
} // namespace tavelin
