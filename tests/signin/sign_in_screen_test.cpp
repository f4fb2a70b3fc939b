#include "app/composition/app_routes.h"
#include "app/composition/service_registrations.h"
#include "app/core/service_locator.h"
#include "app/kit/backend/backend_access.h"
#include "app/kit/config/feature_flags.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_lifecycle_host.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/signin/login_screen_controller.h"
#include "app/signin/sign_up_screen_controller.h"
#include "app/users/guest/guest_migration_prompt_flag.h"
#include "app/users/guest/secure_guest_profile_store.h"
#include "platform/system/key_value_preferences.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/composed_screen_test.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/quick_items.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"
#include "tests/support/source_path.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavelin {
namespace {

using testing::findItem;
using testing::waitUntil;

// The sign-in pages over the whole program; a user of the stand-in can sign in.
class SignInScreenTest : public testing::ComposedScreenTest {
protected:
    // Opens the window on the login page, as start-up does for nobody.
    QQuickItem* openLogin()
    {
        // Null tells the caller that the window did not open or the page did not settle, so each
        // test asserts on the result before it uses an item.
        if (!openWindow()) return nullptr;
        navigation->goAsRootRoute(LoginScreenController::kRoute);
        return settledOn(QStringLiteral("loginPage"));
    }
    // The page on top once it is the named one and its transition is over.
    QQuickItem* settledOn(const QString& pageName)
    {
        // The page is looked up anew on every turn, since the route change may replace it while
        // this waits. There may also be no page for a moment, hence the test before its name is
        // read.
        if (!waitUntil([&] { return currentPage() && currentPage()->objectName() == pageName; })) return nullptr;
        auto* navigator = window->findChild<QQuickItem*>(QStringLiteral("navigator"));
        // During a transition the new page is already the current one but still moving, and a
        // click worked out from its position would miss.
        if (!waitUntil([&] { return !navigator->property("busy").toBool(); })) return nullptr;
        return currentPage();
    }
    QQuickItem* currentPage() const { return testing::currentPageOf(window); }
    // Searches only the page on top. The login page stays alive below the sign-up page and has an
    // emailField and a passwordField too, which must not be found instead.
    QQuickItem* find(const QString& name) const { return findItem(currentPage(), name); }
    // Dialogs live over the navigator, not in the page.
    QQuickItem* dialog(const QString& name) const { return window ? findItem(window->contentItem(), name) : nullptr; }
    QQuickItem* waitForDialog(const QString& name) const
    {
        QQuickItem* found = nullptr;
        // An item can exist before it is laid out, so the wait goes on until it has a width and
        // its buttons can be clicked. The outcome of the wait is not looked at: after a time-out
        // the caller gets what the last look found, null if there was no such dialog.
        waitUntil([&] { return (found = dialog(name)) != nullptr && found->width() > 0; });
        return found;
    }
    QString textOf(QQuickItem* item, const QString& child) const
    {
        QQuickItem* found = item ? findItem(item, child) : nullptr;
        // A text no label has, so that a missing item fails the comparison instead of passing for
        // an empty label.
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    // Scrolls the card so that the item is on screen, as a user would.
    void scrollTo(QQuickItem* item)
    {
        QQuickItem* scroll = find(QStringLiteral("authScroll"));
        // Only items inside the wide card are scrolled. Dialog buttons and the controls of the
        // narrow form lie outside it and are clicked where they are.
        if (!scroll || !item || !findItem(scroll, item->objectName())) return;
        QQuickItem* content = scroll->property("contentItem").value<QQuickItem*>();
        // Measured against the content and not the window, so the value does not depend on how far
        // the card is scrolled already.
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        // Never below zero: a card shorter than its view has nowhere to scroll to.
        const qreal most = std::max<qreal>(0, scroll->property("contentHeight").toReal() - scroll->height());
        // Puts the item in the middle of the view as far as the content allows. With a view of
        // 600, content of 900 and an item 40 high at 700, the middle asks for 700 - 280 = 420, and
        // the limit of 300 holds it back.
        scroll->setProperty("contentY", std::clamp<qreal>(top - (scroll->height() - item->height()) / 2, 0, most));
        // Lets the scrolled position take effect before the caller works out where to click.
        QTest::qWait(20);
    }
    // Sends a real mouse click to the centre of the item, so whatever lies on top at that point
    // receives it. The point is worked out after scrolling, because scrolling moves the item. A
    // failed assertion ends this helper only, and the test goes on.
    void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString();
        scrollTo(item);
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void setField(const QString& field, const QString& text)
    {
        QQuickItem* item = find(field);
        ASSERT_NE(item, nullptr) << field.toStdString();
        // Sets the text directly, without key events and without moving the focus. What depends on
        // typing has to be tested with key clicks instead.
        item->setProperty("text", text);
    }
    // Enter in the field, from the keyboard.
    void pressEnterIn(const QString& field)
    {
        // The named field is a frame around the real input, and only the input inside can take the
        // focus and the key.
        QQuickItem* input = findItem(find(field), QStringLiteral("fieldInput"));
        ASSERT_NE(input, nullptr) << field.toStdString();
        input->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Return);
    }
    QString errorOf(const QString& field) const
    {
        QQuickItem* item = find(field);
        // Gives the error key the page has set, not the text shown. A missing field gives a text
        // of its own, so that it does not pass for a field without an error.
        return item ? item->property("error").toString() : QStringLiteral("<no field>");
    }
    // What the error line under the field reads, or none when it is hidden.
    QString shownErrorOf(const QString& field) const
    {
        QQuickItem* line = findItem(find(field), QStringLiteral("fieldError"));
        return line && line->isVisible() ? line->property("text").toString() : QString();
    }
    void screenshot(const QString& page, const QString& state)
    {
        // Pictures are taken only on request; otherwise the language is not switched either.
        if (!testing::screenshotsWanted()) return;
        EXPECT_FALSE(testing::keepScreenshot(window, page, state).isEmpty());
        translator->setLocale(QStringLiteral("de_DE"));
        EXPECT_FALSE(testing::keepScreenshot(window, page, state, QStringLiteral("de-DE")).isEmpty());
        // Back to English, because later checks compare with English sentences.
        translator->setLocale(QStringLiteral("en_US"));
    }
    QList<QByteArray> passwordSignIns() const
    {
        QList<QByteArray> bodies;
        for (const testing::RecordedRequest& request : standin.requestsTo("/auth/v1/token")) {
            // Token requests of another grant type are left out, so the count stands for submitted
            // passwords alone.
            if (request.queryValue(QStringLiteral("grant_type")) == QStringLiteral("password")) bodies.append(request.body);
        }
        return bodies;
    }
    // A guest profile that holds one provider account, with one favourite.
    void seedGuestProfile()
    {
        // Has to be called before openLogin(), so that the profile is there when the program
        // starts. The favourite names its account by the id guest_1, so the two belong together in
        // a move.
        keychain->seed(SecureGuestProfileStore::kKey,
            QStringLiteral(R"({"version":1,"active":true,"accounts":[{"id":"guest_1","name":"Panel","username":"u","password":"p",)"
                           R"("url":"http://panel.example","source_type":"xtream","created_at":"2026-01-01T00:00:00Z","last_used_at":null}],)"
                           R"("favorites":[{"id":"guest_2","account_id":"guest_1","stream_id":"42","stream_type":"movie","created_at":"2026-01-02T00:00:00Z"}],)"
                           R"("watch_later":[],"continue_watching":[],"category_visibility":[]})"));
    }
    // Signs in at the login form with the stand-in's user.
    void submitSignIn()
    {
        // Returns as soon as Enter is pressed, with the sign-in still running; the caller waits
        // for the question or the page that follows.
        setField(QStringLiteral("emailField"), kEmail);
        setField(QStringLiteral("passwordField"), kPassword);
        pressEnterIn(QStringLiteral("passwordField"));
    }
    // Null when another kind of page is on top, so this is to be called while the login page is
    // showing.
    LoginScreenController* loginController() const { return qobject_cast<LoginScreenController*>(navigation->topPage()->controller()); }

    testing::LogCapture log;
};

// The login form checks itself only when submitted (Enter in the password
// field or the button) and sends nothing until every field passes; then the
// address goes without its blanks, the password as typed, and a signed-in
// user with no guest data lands on the accounts screen as the only route.
TEST_F(SignInScreenTest, TheLoginFormValidatesOnSubmitAndSignsInWithTheTrimmedAddress)
{
    ASSERT_NE(openLogin(), nullptr) << warnings.join('\n').toStdString();
    EXPECT_TRUE(find(QStringLiteral("emailField"))->hasActiveFocus()) << "the address is the first thing to type";
    EXPECT_TRUE(find(QStringLiteral("forgotPasswordLink"))->isVisible()) << "the link leads to the password reset";
    EXPECT_TRUE(shownErrorOf(QStringLiteral("emailField")).isEmpty());
    screenshot(QStringLiteral("login"), QStringLiteral("empty"));

    const struct {
        const char* name;
        QString email;
        QString password;
        QString emailError;
        QString passwordError;
    } cases[] = {
        {"nothing typed", "", "", "error_email_required", "error_password_required"},
        {"no @ in the address", "ada.example.com", "secret", "error_email_invalid", ""},
        {"blanks are no address", "   ", "secret", "error_email_invalid", ""},
        {"no password", kEmail, "", "", "error_password_required"},
    };
    // One form serves all rows, so an empty expected error also proves that the error of the row
    // before was taken back. Three blanks count as an invalid address, not as a missing one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setField(QStringLiteral("emailField"), c.email);
        setField(QStringLiteral("passwordField"), c.password);
        pressEnterIn(QStringLiteral("passwordField"));
        EXPECT_EQ(errorOf(QStringLiteral("emailField")), c.emailError);
        EXPECT_EQ(errorOf(QStringLiteral("passwordField")), c.passwordError);
        // The line under the field shows the translation of the key and is hidden when there is no
        // error.
        EXPECT_EQ(shownErrorOf(QStringLiteral("emailField")), c.emailError.isEmpty() ? QString() : translator->t(c.emailError));
    }
    pressEnterIn(QStringLiteral("passwordField"));
    setField(QStringLiteral("emailField"), QString());
    setField(QStringLiteral("passwordField"), kPassword);
    pressEnterIn(QStringLiteral("passwordField"));
    // A sentence written out here pins down the wording, which the comparison with the translator
    // above leaves open.
    EXPECT_EQ(shownErrorOf(QStringLiteral("emailField")), QStringLiteral("Enter your email address."));
    screenshot(QStringLiteral("login"), QStringLiteral("validation-error"));
    QTest::qWait(50);
    EXPECT_TRUE(passwordSignIns().isEmpty()) << "nothing is sent while a field fails";

    // Enter in the address field moves on to the password, without submitting.
    QQuickItem* emailInput = findItem(find(QStringLiteral("emailField")), QStringLiteral("fieldInput"));
    emailInput->forceActiveFocus(Qt::TabFocusReason);
    // Typed key by key, blanks included, so that the focus and the Enter key are tested as a user
    // meets them. The conversion to Latin-1 suits only plain addresses such as this one.
    for (const QChar ch : QStringLiteral("  ") + kEmail + QStringLiteral(" ")) QTest::keyClick(window, ch.toLatin1());
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(findItem(find(QStringLiteral("passwordField")), QStringLiteral("fieldInput"))->hasActiveFocus());
    EXPECT_TRUE(passwordSignIns().isEmpty());

    setField(QStringLiteral("passwordField"), QStringLiteral(" ") + kPassword);
    standin.addUser(QStringLiteral("blank@example.com"), QStringLiteral(" ") + kPassword);
    setField(QStringLiteral("emailField"), QStringLiteral("  blank@example.com "));
    pressEnterIn(QStringLiteral("passwordField"));
    ASSERT_TRUE(waitUntil([&] { return passwordSignIns().size() == 1; }));
    EXPECT_TRUE(passwordSignIns().first().contains(R"("email":"blank@example.com")")) << passwordSignIns().first().toStdString();
    EXPECT_TRUE(passwordSignIns().first().contains(R"("password":" correct horse 1")")) << "the password goes as typed";
    ASSERT_NE(settledOn(QStringLiteral("accountManagementPage")), nullptr) << navigation->routeNames().join(u',').toStdString();
    // The accounts screen is the only route, so there is no login page left to go back to.
    EXPECT_EQ(navigation->routeNames(), QStringList{QStringLiteral("account-management")});
    // The address is stored without the blanks that were typed around it.
    EXPECT_EQ(keychain->values().value(QStringLiteral("user_email")), QStringLiteral("blank@example.com"));
    EXPECT_EQ(dialogs->openCount(), 0);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The eye in the password field shows the password and hides it again; under
// the pointer it says what its next press does.
TEST_F(SignInScreenTest, TheEyeShowsAndHidesThePasswordAndSaysWhatItWillDo)
{
    ASSERT_NE(openLogin(), nullptr) << warnings.join('\n').toStdString();
    setField(QStringLiteral("passwordField"), kPassword);
    QQuickItem* input = findItem(find(QStringLiteral("passwordField")), QStringLiteral("fieldInput"));
    QQuickItem* eye = findItem(find(QStringLiteral("passwordField")), QStringLiteral("passwordToggle"));
    ASSERT_TRUE(input && eye);
    // Looked up as a plain object: a tooltip is a popup and not an item, so the search through the
    // item tree would not find it.
    QObject* tip = eye->findChild<QObject*>(QStringLiteral("passwordToggleTooltip"));
    ASSERT_NE(tip, nullptr);
    enum { Shown = 0, Hidden = 2 }; // TextInput.Normal and TextInput.Password
    // Asks the input each time it is called, so the same line serves before and after each press.
    const auto echo = [&] { return input->property("echoMode").toInt(); };
    EXPECT_EQ(echo(), Hidden) << "at first";

    // A move within the window first: the window's first move only enters it.
    QTest::mouseMove(window, QPoint(10, 10));
    QTest::mouseMove(window, eye->mapToScene(QPointF(eye->width() / 2, eye->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return tip->property("opened").toBool(); }));
    EXPECT_EQ(tip->property("text").toString().toStdString(), translator->t(QStringLiteral("auth_show_password")).toStdString());
    click(eye);
    EXPECT_EQ(echo(), Shown) << "after a press";
    // The pointer still rests on the eye after the click, so the text has to change in place from
    // showing to hiding.
    EXPECT_EQ(tip->property("text").toString().toStdString(), translator->t(QStringLiteral("auth_hide_password")).toStdString());
    // The press changes only how the password is drawn; the text itself stays.
    EXPECT_EQ(input->property("text").toString(), kPassword);
    screenshot(QStringLiteral("login"), QStringLiteral("password-shown"));
    click(eye);
    EXPECT_EQ(echo(), Hidden) << "after the next press";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// In a phone-sized window the login page takes its narrow form: the
// e-mail form first, the same checks on submit, the ways to the reset,
// sign-up and guest, and the same sign-in; the desktop width brings the
// wide card back.
TEST_F(SignInScreenTest, ANarrowWindowShowsTheNarrowLoginFormWhichSignsInToo)
{
    ASSERT_NE(openLogin(), nullptr) << warnings.join('\n').toStdString();
    // The narrow form does not exist in a wide window, so a missing item is the right answer here
    // and not a failed search.
    EXPECT_EQ(find(QStringLiteral("narrowEmailField")), nullptr) << "the desktop window takes the wide card";
    window->resize(400, 860);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("narrowEmailField")) && find(QStringLiteral("narrowEmailField"))->isVisible(); }));
    // The wide card works differently: it stays in the page and is only hidden, which is why it
    // can still be found.
    EXPECT_FALSE(find(QStringLiteral("authScroll"))->isVisible());
    EXPECT_LE(find(QStringLiteral("narrowCard"))->width(), 400);
    EXPECT_EQ(textOf(currentPage(), QStringLiteral("narrowLoginTitle")), translator->t(QStringLiteral("title_login")));
    for (const char* shownItem : {"narrowForgotPasswordLink", "narrowAppleButton", "narrowGoogleButton", "narrowCreateAccountLink", "narrowGuestButton"}) {
        EXPECT_TRUE(find(QString::fromLatin1(shownItem))->isVisible()) << shownItem;
    }
    screenshot(QStringLiteral("login-narrow"), QStringLiteral("empty"));

    // An address without @ and an empty password at once: each field must get its own error from a
    // single submit.
    setField(QStringLiteral("narrowEmailField"), QStringLiteral("ada.example.com"));
    pressEnterIn(QStringLiteral("narrowPasswordField"));
    EXPECT_EQ(errorOf(QStringLiteral("narrowEmailField")), QStringLiteral("error_email_invalid"));
    EXPECT_EQ(errorOf(QStringLiteral("narrowPasswordField")), QStringLiteral("error_password_required"));
    screenshot(QStringLiteral("login-narrow"), QStringLiteral("validation-error"));
    QTest::qWait(50);
    EXPECT_TRUE(passwordSignIns().isEmpty());

    window->resize(1280, 820);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("authScroll"))->isVisible(); }));
    // Going wide removes the narrow form altogether. Pointers to its items do not outlive a
    // resize, and the test looks them up again each time.
    EXPECT_EQ(find(QStringLiteral("narrowEmailField")), nullptr);
    window->resize(400, 860);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("narrowEmailField")) && find(QStringLiteral("narrowEmailField"))->isVisible(); }));
    // The form is a new one after the two resizes, so both fields are filled from the start.
    setField(QStringLiteral("narrowEmailField"), kEmail);
    setField(QStringLiteral("narrowPasswordField"), kPassword);
    // Submits with the button this time, as Enter was used for the failing round above.
    click(find(QStringLiteral("narrowLoginButton")));
    ASSERT_TRUE(waitUntil([&] { return passwordSignIns().size() == 1; }));
    ASSERT_NE(settledOn(QStringLiteral("accountManagementPage")), nullptr) << navigation->routeNames().join(u',').toStdString();
    EXPECT_EQ(navigation->routeNames(), QStringList{QStringLiteral("account-management")});
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Holds one sign-in open and tries every way to start something else meanwhile: the controls, the
// Enter key and the controller itself. In the end there must be one request and one route change.
TEST_F(SignInScreenTest, WhileASignInRunsEveryControlIsDisabledAndEnterDoesNothing)
{
    ASSERT_NE(openLogin(), nullptr);
    // Long enough for the pictures of the busy page to be taken meanwhile.
    standin.setFailure(testing::StandinFailure::slow, "/auth/v1/token", Milliseconds(4000));
    // The controller goes away with its page once the sign-in succeeds. The QPointer turns null
    // then, which the test checks before it calls it.
    QPointer<LoginScreenController> screen = loginController();
    setField(QStringLiteral("emailField"), kEmail);
    setField(QStringLiteral("passwordField"), kPassword);
    click(find(QStringLiteral("loginButton")));
    // The click only starts the sign-in; the controls are looked at once the page says that it is
    // busy.
    ASSERT_TRUE(waitUntil([&] { return currentPage()->property("busy").toBool(); }));

    for (const char* name : {"appleButton", "googleButton", "emailField", "passwordField", "forgotPasswordLink", "loginButton", "createAccountLink",
             "guestButton"}) {
        EXPECT_FALSE(find(QString::fromLatin1(name))->isEnabled()) << name;
    }
    // The ring takes the place of the label, so exactly one of the two may be visible.
    EXPECT_TRUE(findItem(find(QStringLiteral("loginButton")), QStringLiteral("buttonSpinner"))->isVisible());
    EXPECT_FALSE(findItem(find(QStringLiteral("loginButton")), QStringLiteral("buttonLabel"))->isVisible());
    EXPECT_TRUE(findItem(find(QStringLiteral("googleButton")), QStringLiteral("buttonSpinner"))->isVisible());
    EXPECT_EQ(findItem(find(QStringLiteral("appleButton")), QStringLiteral("buttonSpinner")), nullptr) << "the Apple button shows no ring";
    screenshot(QStringLiteral("login"), QStringLiteral("busy"));

    // The keyboard's submit and every action are ignored meanwhile.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_FALSE(screen.isNull());
    // The calls below mean something only while the sign-in runs; after its end they would really
    // start a guest session or open the sign-up page.
    ASSERT_TRUE(screen->isBusy());
    // Calls the controller directly, past the disabled controls, to show that it refuses by itself
    // and does not rely on the page.
    screen->submit();
    screen->continueAsGuest();
    screen->createAccount();
    QTest::qWait(100);
    EXPECT_EQ(passwordSignIns().size(), 1);
    // An accepted guest start or sign-up would have added a route of its own above the login.
    EXPECT_EQ(navigation->routeNames(), QStringList{QStringLiteral("login")});

    // The slow answer arrives now and the sign-in that was held open ends as usual, undisturbed by
    // the attempts.
    ASSERT_NE(settledOn(QStringLiteral("accountManagementPage")), nullptr);
    EXPECT_EQ(passwordSignIns().size(), 1);
    EXPECT_FALSE(keychain->values().value(SecureGuestProfileStore::kKey).contains(R"("active":true)")) << "no guest session was started";
}

TEST_F(SignInScreenTest, AFailedSignInShowsItsDialogAndKeepsTheForm)
{
    // The last argument leaves the address unconfirmed, so the right password is refused with an
    // answer of its own.
    standin.addUser(QStringLiteral("new@example.com"), kPassword, false);
    ASSERT_NE(openLogin(), nullptr);
    const struct {
        const char* name;
        QString email;
        QString password;
        QString title;
        QString text;
    } cases[] = {
        {"a wrong password", kEmail, "wrong horse", "auth_error_sign_in_title", "auth_error_invalid_credentials"},
        {"an unconfirmed address", "new@example.com", kPassword, "title_confirm_email", "auth_error_email_not_confirmed"},
    };
    // Both refusals come from the service and not from the field checks, so they appear in a
    // dialog and not under a field.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setField(QStringLiteral("emailField"), c.email);
        setField(QStringLiteral("passwordField"), c.password);
        pressEnterIn(QStringLiteral("passwordField"));
        QQuickItem* shown = waitForDialog(QStringLiteral("authMessageDialog"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(textOf(shown, QStringLiteral("dialogTitle")), translator->t(c.title));
        EXPECT_EQ(textOf(shown, QStringLiteral("dialogText")), translator->t(c.text));
        EXPECT_EQ(find(QStringLiteral("emailField"))->property("text").toString(), c.email) << "the form keeps what was typed";
        EXPECT_EQ(find(QStringLiteral("passwordField"))->property("text").toString(), c.password);
        // The page is ready for another try while the dialog is still open, not only after it has
        // closed.
        EXPECT_TRUE(find(QStringLiteral("loginButton"))->isEnabled());

        // Dialog buttons are named after their label key, here button_ok.
        click(findItem(shown, QStringLiteral("dialogButton-button_ok")));
        // Waits for the item to be gone as well as for the count. A dialog that lingered in the
        // window would be found by the next row and read as its own.
        ASSERT_TRUE(waitUntil([&] { return dialogs->openCount() == 0 && dialog(QStringLiteral("authMessageDialog")) == nullptr; }));
    }
    EXPECT_EQ(navigation->routeNames(), QStringList{QStringLiteral("login")});
}

TEST_F(SignInScreenTest, TheRemoteSwitchesHideGoogleAndTheWayToSignUp)
{
    ASSERT_NE(openLogin(), nullptr);
    // Measures from the lower edge of the Apple button to the upper edge of the divider. Both are
    // looked up in the page on top at each call, so the same lambda measures the sign-up page at
    // the end.
    const auto gapBelowApple = [&] {
        QQuickItem* apple = find(QStringLiteral("appleButton"));
        QQuickItem* divider = find(QStringLiteral("dividerLabel"))->parentItem();
        return divider->mapToScene({0, 0}).y() - apple->mapToScene({0, apple->height()}).y();
    };
    EXPECT_TRUE(find(QStringLiteral("googleButton"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("createAccountLink"))->isVisible());
    // The gap of 12 above the Google button, its height of 48 and the 20 above the divider, 80
    // together. Without the button only the last 20 may remain.
    EXPECT_DOUBLE_EQ(gapBelowApple(), 12 + 48 + 20);

    // The switches change while the page is open, and it has to follow without being opened again.
    FeatureFlags::instance().readFrom(json::object{{"google_sign_in_enabled", false}, {"signup_enabled", false}});
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("googleButton"))->isVisible(); }));
    EXPECT_FALSE(find(QStringLiteral("createAccountLink"))->isVisible());
    // Waited for, because the layout may close the gap only after the button is hidden.
    EXPECT_TRUE(waitUntil([&] { return gapBelowApple() == 20; })) << "the gap above the Google button goes with it: " << gapBelowApple();

    // The sign-up page does not look at its own switch, only at Google's.
    navigation->pushRoute(SignUpScreenController::kRoute);
    ASSERT_NE(settledOn(QStringLiteral("signUpPage")), nullptr);
    EXPECT_FALSE(find(QStringLiteral("googleButton"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("createAccountButton"))->isVisible());
    EXPECT_TRUE(waitUntil([&] { return gapBelowApple() == 20; })) << gapBelowApple();
}

// Sign-up checks all three fields; a service that wants the address
// confirmed first gets the confirm view with the address it answered, whose
// link leads back to the login page below.
TEST_F(SignInScreenTest, SignUpValidatesAndShowsTheConfirmViewUntilTheUserGoesBack)
{
    ASSERT_NE(openLogin(), nullptr);
    click(find(QStringLiteral("createAccountLink")));
    ASSERT_NE(settledOn(QStringLiteral("signUpPage")), nullptr);
    // Sign-up opens above the login page, which stays below for the way back.
    EXPECT_EQ(navigation->routeNames(), (QStringList{QStringLiteral("login"), QStringLiteral("signup")}));
    screenshot(QStringLiteral("signup"), QStringLiteral("empty"));

    // Each row names the errors of all three fields, empty ones too. "12345" given twice is too
    // short but matches its repetition, so only the password field complains.
    const struct {
        const char* name;
        QString email;
        QString password;
        QString confirm;
        QStringList errors; // e-mail, password, confirm
    } cases[] = {
        {"nothing typed", "", "", "", {"error_email_required", "error_password_required", "error_confirm_password_required"}},
        {"five characters", "grace@example.com", "12345", "12345", {"", "error_password_too_short", ""}},
        {"a confirmation that differs", "grace@example.com", "123456", "123457", {"", "", "error_passwords_do_not_match"}},
        {"an address without @", "grace", "123456", "123456", {"error_email_invalid", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setField(QStringLiteral("emailField"), c.email);
        setField(QStringLiteral("passwordField"), c.password);
        setField(QStringLiteral("confirmPasswordField"), c.confirm);
        pressEnterIn(QStringLiteral("confirmPasswordField"));
        // The three are compared as one list, so an error at the wrong field shows up together
        // with the one that is missing.
        EXPECT_EQ((QStringList{errorOf(QStringLiteral("emailField")), errorOf(QStringLiteral("passwordField")),
                      errorOf(QStringLiteral("confirmPasswordField"))}),
            c.errors);
    }
    QTest::qWait(50);
    // None of the four rows may have reached the service.
    EXPECT_TRUE(standin.requestsTo("/auth/v1/signup").isEmpty());

    // Six characters pass.
    setField(QStringLiteral("emailField"), QStringLiteral(" grace@example.com"));
    setField(QStringLiteral("passwordField"), QStringLiteral("123456"));
    setField(QStringLiteral("confirmPasswordField"), QStringLiteral("123456"));
    pressEnterIn(QStringLiteral("confirmPasswordField"));
    // The confirm view appears within the same page, so there is no route change to wait for, only
    // the view becoming visible.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirmEmailView")) && find(QStringLiteral("confirmEmailView"))->isVisible(); }));
    // Has to stop the test if it fails, since the next line takes the first element of this list.
    ASSERT_EQ(standin.requestsTo("/auth/v1/signup").size(), 1);
    EXPECT_TRUE(standin.requestsTo("/auth/v1/signup").first().body.contains(R"("email":"grace@example.com")"));
    EXPECT_FALSE(find(QStringLiteral("signUpForm"))->isVisible());
    EXPECT_TRUE(textOf(find(QStringLiteral("confirmHeader")), QStringLiteral("authSubtitle")).contains(QStringLiteral("grace@example.com")));
    EXPECT_EQ(textOf(find(QStringLiteral("confirmHeader")), QStringLiteral("authTitle")), QStringLiteral("Confirm your email"));
    screenshot(QStringLiteral("signup"), QStringLiteral("confirm-email"));

    // The link takes the sign-up page off and uncovers the login page below, so one route remains
    // and not a second login.
    click(find(QStringLiteral("confirmBackLink")));
    ASSERT_NE(settledOn(QStringLiteral("loginPage")), nullptr);
    EXPECT_EQ(navigation->routeNames(), QStringList{QStringLiteral("login")});
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// In a phone-sized window the sign-up page takes its narrow form, with the
// same checks, and the narrow confirm view once the service wants the
// address confirmed; its link leads back to the login page.
TEST_F(SignInScreenTest, ANarrowWindowShowsTheNarrowSignUpFormAndItsConfirmView)
{
    ASSERT_NE(openLogin(), nullptr);
    // Made narrow while the login page is showing, so the sign-up page opens in its narrow form
    // from the start.
    window->resize(400, 860);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("narrowCreateAccountLink")) && find(QStringLiteral("narrowCreateAccountLink"))->isVisible(); }));
    click(find(QStringLiteral("narrowCreateAccountLink")));
    ASSERT_NE(settledOn(QStringLiteral("signUpPage")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("narrowSignUpForm")) && find(QStringLiteral("narrowSignUpForm"))->isVisible(); }));
    EXPECT_FALSE(find(QStringLiteral("authScroll"))->isVisible());
    EXPECT_LE(find(QStringLiteral("narrowCard"))->width(), 400);
    EXPECT_EQ(textOf(currentPage(), QStringLiteral("narrowSignUpTitle")), translator->t(QStringLiteral("title_signup")));
    // The confirm view is part of the narrow form's page from the beginning and only hidden,
    // unlike the narrow form in a wide window.
    EXPECT_FALSE(find(QStringLiteral("narrowConfirmEmailView"))->isVisible());
    screenshot(QStringLiteral("signup-narrow"), QStringLiteral("empty"));

    setField(QStringLiteral("narrowEmailField"), QStringLiteral("grace"));
    setField(QStringLiteral("narrowPasswordField"), QStringLiteral("12345"));
    // Five characters are too short and "123" differs from them, so one submit must give all three
    // errors. A check that stopped at the first failing field would leave the others empty.
    setField(QStringLiteral("narrowConfirmPasswordField"), QStringLiteral("123"));
    pressEnterIn(QStringLiteral("narrowConfirmPasswordField"));
    EXPECT_EQ((QStringList{errorOf(QStringLiteral("narrowEmailField")), errorOf(QStringLiteral("narrowPasswordField")),
                  errorOf(QStringLiteral("narrowConfirmPasswordField"))}),
        (QStringList{QStringLiteral("error_email_invalid"), QStringLiteral("error_password_too_short"), QStringLiteral("error_passwords_do_not_match")}));
    screenshot(QStringLiteral("signup-narrow"), QStringLiteral("validation-error"));
    QTest::qWait(50);
    EXPECT_TRUE(standin.requestsTo("/auth/v1/signup").isEmpty());

    // Blanks on both sides this time; the request further down must carry the address without
    // them.
    setField(QStringLiteral("narrowEmailField"), QStringLiteral(" grace@example.com "));
    setField(QStringLiteral("narrowPasswordField"), QStringLiteral("123456"));
    setField(QStringLiteral("narrowConfirmPasswordField"), QStringLiteral("123456"));
    click(find(QStringLiteral("narrowCreateAccountButton")));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("narrowConfirmEmailView")) && find(QStringLiteral("narrowConfirmEmailView"))->isVisible(); }));
    ASSERT_EQ(standin.requestsTo("/auth/v1/signup").size(), 1);
    EXPECT_TRUE(standin.requestsTo("/auth/v1/signup").first().body.contains(R"("email":"grace@example.com")"));
    EXPECT_FALSE(find(QStringLiteral("narrowSignUpForm"))->isVisible());
    // The user can see which mailbox to look in, as the message names the address.
    EXPECT_TRUE(textOf(currentPage(), QStringLiteral("narrowConfirmMessage")).contains(QStringLiteral("grace@example.com")));
    screenshot(QStringLiteral("signup-narrow"), QStringLiteral("confirm-email"));

    click(find(QStringLiteral("narrowConfirmBackLink")));
    ASSERT_NE(settledOn(QStringLiteral("loginPage")), nullptr);
    EXPECT_EQ(navigation->routeNames(), QStringList{QStringLiteral("login")});
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(SignInScreenTest, ASignUpThatNeedsNoConfirmationGoesToTheAccountsScreen)
{
    standin.setAutoConfirmSignUps(true);
    ASSERT_NE(openLogin(), nullptr);
    click(find(QStringLiteral("createAccountLink")));
    ASSERT_NE(settledOn(QStringLiteral("signUpPage")), nullptr);
    setField(QStringLiteral("emailField"), QStringLiteral("grace@example.com"));
    setField(QStringLiteral("passwordField"), QStringLiteral("123456"));
    setField(QStringLiteral("confirmPasswordField"), QStringLiteral("123456"));
    // Submits with the button, where the wide form above was submitted with Enter.
    click(find(QStringLiteral("createAccountButton")));
    ASSERT_NE(settledOn(QStringLiteral("accountManagementPage")), nullptr);
    EXPECT_EQ(navigation->routeNames(), QStringList{QStringLiteral("account-management")}) << "both sign-in pages are gone";
    // The sign-up is reported to analytics; the recording service only notes the name of the
    // event.
    EXPECT_TRUE(analytics->eventNames().contains(QStringLiteral("sign_up")));
}

// A double click on "Continue as guest" starts one guest session and opens
// one accounts screen, above the login page.
TEST_F(SignInScreenTest, ContinueAsGuestOpensOneAccountsScreenAboveTheLogin)
{
    ASSERT_NE(openLogin(), nullptr);
    // Kept as a QPointer because the clicks change the route, and the controller is called once
    // more after them.
    QPointer<LoginScreenController> screen = loginController();
    QQuickItem* guest = find(QStringLiteral("guestButton"));
    click(guest);
    click(guest);
    // The login page lies below the accounts screen and is not closed, so its controller must
    // still be there.
    ASSERT_FALSE(screen.isNull());
    // A third start, made directly on the controller, in case the second click no longer reached
    // the button.
    screen->continueAsGuest();
    ASSERT_NE(settledOn(QStringLiteral("accountManagementPage")), nullptr);
    // Moves the manual clock on by a second and then lets the event loop run, so that a second
    // accounts screen, if one were on its way, would be there before the routes are counted.
    scheduler->advance(Milliseconds(1000));
    QTest::qWait(100);
    EXPECT_EQ(navigation->routeNames(), (QStringList{QStringLiteral("login"), QStringLiteral("account-management")}));
    EXPECT_TRUE(keychain->values().value(SecureGuestProfileStore::kKey).contains(R"("active":true)"));
    EXPECT_TRUE(standin.requests().isEmpty()) << "a guest needs no service";

    // Back on the login page the button works again.
    navigation->popRouteIfPossible();
    ASSERT_NE(settledOn(QStringLiteral("loginPage")), nullptr);
    scheduler->advance(Milliseconds(1000));
    click(find(QStringLiteral("guestButton")));
    ASSERT_NE(settledOn(QStringLiteral("accountManagementPage")), nullptr);
    // The login and one accounts screen: the first visit left nothing behind.
    EXPECT_EQ(navigation->depth(), 2);
}

TEST_F(SignInScreenTest, AGuestSessionThatCannotBeStoredSaysSoAndStaysOnTheLogin)
{
    ASSERT_NE(openLogin(), nullptr);
    // Set after the page has opened, so that start-up is not touched and only the guest session
    // fails to be written.
    keychain->setFailing(InMemorySecureStore::Operation::write, true);
    click(find(QStringLiteral("guestButton")));
    QQuickItem* shown = waitForDialog(QStringLiteral("authMessageDialog"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(textOf(shown, QStringLiteral("dialogTitle")), translator->t(QStringLiteral("title_error")));
    EXPECT_EQ(textOf(shown, QStringLiteral("dialogText")), translator->t(QStringLiteral("guest_session_start_failed")));
    // A guest session that was not stored must not lead on to the accounts screen.
    EXPECT_EQ(navigation->routeNames(), QStringList{QStringLiteral("login")});

    // Enter closes it through its one button, and the guest start can be tried again.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialogs->openCount() == 0; }));
    // Writing works again, so the second click shows that the failed start did not leave the
    // button blocked.
    keychain->setFailing(InMemorySecureStore::Operation::write, false);
    click(find(QStringLiteral("guestButton")));
    ASSERT_NE(settledOn(QStringLiteral("accountManagementPage")), nullptr);
}

// A sign-in on a device whose guest profile still holds a provider account:
// the question comes before the route changes, and a move puts the account
// into the user's account on the service before the accounts screen opens.
TEST_F(SignInScreenTest, ASignInWithGuestDataAsksFirstAndMovesTheAccount)
{
    seedGuestProfile();
    ASSERT_NE(openLogin(), nullptr);
    submitSignIn();
    // The sign-in has succeeded by now; the question stands between it and the route change, which
    // is why the route is still the login below.
    QQuickItem* question = waitForDialog(QStringLiteral("guestMigrationDialog"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(textOf(question, QStringLiteral("dialogTitle")), translator->t(QStringLiteral("guest_migration_title")));
    EXPECT_EQ(navigation->routeNames(), QStringList{QStringLiteral("login")});
    EXPECT_TRUE(guestMigrationPromptActive().value());
    screenshot(QStringLiteral("login"), QStringLiteral("guest-migration"));

    // A click beside the question leaves it open.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::qWait(50);
    EXPECT_NE(dialog(QStringLiteral("guestMigrationDialog")), nullptr);

    click(findItem(question, QStringLiteral("dialogButton-guest_migration_move")));
    // The progress dialog may come and go quickly here, so the test does not try to catch it and
    // waits for the result.
    QQuickItem* result = waitForDialog(QStringLiteral("guestMigrationResultDialog"));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(textOf(result, QStringLiteral("dialogTitle")), translator->t(QStringLiteral("guest_migration_complete")));
    EXPECT_EQ(textOf(result, QStringLiteral("dialogText")),
        translator->t(QStringLiteral("guest_migration_complete_description"), {{QStringLiteral("count"), QStringLiteral("1")}}));
    // The progress dialog goes with its closing, a turn of the event loop later at most.
    EXPECT_TRUE(waitUntil([&] { return dialog(QStringLiteral("guestMigrationProgress")) == nullptr; }));
    // Exactly one row in each table: the account was not put in twice, and its favourite came
    // along although the dialog counts only the account.
    EXPECT_EQ(standin.rows(QStringLiteral("accounts")).size(), 1u);
    EXPECT_EQ(standin.rows(QStringLiteral("favorites")).size(), 1u);
    EXPECT_EQ(navigation->routeNames(), QStringList{QStringLiteral("login")}) << "the route waits for the result to be read";

    click(findItem(result, QStringLiteral("dialogButton-button_ok")));
    ASSERT_NE(settledOn(QStringLiteral("accountManagementPage")), nullptr);
    EXPECT_EQ(navigation->routeNames(), QStringList{QStringLiteral("account-management")});
    EXPECT_FALSE(guestMigrationPromptActive().value());
    // The id guest_1 also stands in the favourite, so its absence means that neither of the two is
    // left in the stored profile.
    EXPECT_FALSE(keychain->values().value(SecureGuestProfileStore::kKey).contains(QStringLiteral("guest_1"))) << "the moved account left the profile";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The page going away while the question is open (another route replaced
// it): the answer is still taken, but the prompt does nothing more and the
// route is left alone.
TEST_F(SignInScreenTest, ClosingThePageDuringThePromptLeavesTheRouteAlone)
{
    seedGuestProfile();
    ASSERT_NE(openLogin(), nullptr);
    submitSignIn();
    QQuickItem* question = waitForDialog(QStringLiteral("guestMigrationDialog"));
    ASSERT_NE(question, nullptr);
    // Replaces the login page while the question is open. The dialog lives over the navigator, so
    // it stays and `question` can still be clicked.
    navigation->goAsRootRoute(QStringLiteral("home"));
    ASSERT_NE(settledOn(QStringLiteral("homePage")), nullptr);

    click(findItem(question, QStringLiteral("dialogButton-guest_migration_move")));
    // The flag drops when the prompt is over, which is the only sign of its end, as no dialog or
    // route change follows.
    ASSERT_TRUE(waitUntil([&] { return !guestMigrationPromptActive().value(); }));
    // Leaves time for a late dialog, request or route change before the checks that none of them
    // happened.
    QTest::qWait(100);
    EXPECT_EQ(dialogs->openCount(), 0);
    EXPECT_TRUE(standin.rows(QStringLiteral("accounts")).empty()) << "nothing was moved for a page that has gone";
    EXPECT_EQ(navigation->routeNames(), QStringList{QStringLiteral("home")});
}

// Keeping the data changes nothing: the next sign-in on this device asks again.
TEST_F(SignInScreenTest, KeepingTheGuestDataAsksAgainAtTheNextSignIn)
{
    seedGuestProfile();
    ASSERT_NE(openLogin(), nullptr);
    // The second round runs on the profile the first one left behind; if keeping had changed or
    // cleared it, the question would not come again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        submitSignIn();
        QQuickItem* question = waitForDialog(QStringLiteral("guestMigrationDialog"));
        ASSERT_NE(question, nullptr);
        click(findItem(question, QStringLiteral("dialogButton-guest_migration_keep_local")));
        ASSERT_NE(settledOn(QStringLiteral("accountManagementPage")), nullptr);
        // Nothing was sent to the service.
        EXPECT_TRUE(standin.rows(QStringLiteral("accounts")).empty());
        // The account is still in the stored profile, ready for the next sign-in.
        EXPECT_TRUE(keychain->values().value(SecureGuestProfileStore::kKey).contains(QStringLiteral("guest_1")));

        // Signed out again, as every sign-out does: back to the login page.
        testing::runTask(client->auth().signOut());
        scheduler->advance(Milliseconds(1000));
        // The test changes the route itself. The login page is a new one with an empty form, which
        // submitSignIn() fills again in the second round.
        navigation->goAsRootRoute(LoginScreenController::kRoute);
        ASSERT_NE(settledOn(QStringLiteral("loginPage")), nullptr);
    }
}

} // namespace
} // namespace tavelin
