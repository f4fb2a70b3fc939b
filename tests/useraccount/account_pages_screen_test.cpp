/*
 * Drives the password change, password reset and account deletion pages in a real window: clicks
 * and field texts go in, and visible lines, snack keys and recorded repository calls come out.
 * SetUp registers the routes and use cases; open() then loads the window once, puts the page over
 * home and waits until the navigator is idle. A test scripts the next answer in scene.auth, acts,
 * and waits for the page to follow. Calls and snacks pile up during a test, so an exact comparison
 * covers everything since its start.
 */
#include "app/signin/auth_screen_controller.h"
#include "app/useraccount/change_password_screen.h"
#include "app/useraccount/delete_account_screen.h"
#include "app/useraccount/forgot_password_screen.h"
#include "app/users/session/auth_failure_keys.h"
#include "tests/browse/home/home_scene.h"
#include "tests/support/quick_items.h"
#include "tests/support/screenshots.h"
#include "tests/support/source_path.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::findItem;
using testing::waitUntil;

// The accounts differ in hasPassword alone, which decides whether the password page speaks of
// setting a password or of changing one.
AppUser userWithPassword(bool hasPassword)
{
    return AppUser{QStringLiteral("u-1"), QStringLiteral("ada@example.com"), QStringLiteral("Ada Lovelace"), std::nullopt, true, hasPassword};
}

// The pages of the account's own routes in a window with the app's
// navigator and dialog host, over "home", the real state holders and use
// cases, and a scripted auth repository; the window's snack bar is
// written down.
class AccountPagesScreenTest : public ::testing::Test {
protected:
    // Runs before any page exists. The routes and the use cases have to be in place by the time
    // open() pushes a route.
    void SetUp() override
    {
        navigation->registerRoutes({scene.home, changePasswordRoute(), forgotPasswordRoute(), deleteAccountRoute()});
        // The locator is shared by the whole process, so each test registers its own instances,
        // built over its own scene. They share scene.auth, which is why a result scripted there
        // later in a test reaches the pages.
        ServiceLocator& locator = ServiceLocator::instance();
        const auto& auth = scene.auth;
        const auto& logger = world.logger;
        locator.registerSingleton<SendPasswordChangeCode>(std::make_shared<SendPasswordChangeCode>(auth, logger));
        locator.registerSingleton<UpdatePassword>(std::make_shared<UpdatePassword>(auth, logger));
        locator.registerSingleton<SendPasswordResetCode>(std::make_shared<SendPasswordResetCode>(auth, logger));
        locator.registerSingleton<ResetPasswordWithCode>(std::make_shared<ResetPasswordWithCode>(auth, logger));
        locator.registerSingleton<RequestAccountDeletionCode>(std::make_shared<RequestAccountDeletionCode>(auth, logger));
        locator.registerSingleton<DeleteOwnAccount>(std::make_shared<DeleteOwnAccount>(auth, logger));
        locator.registerSingleton<SignOut>(std::make_shared<SignOut>(auth, logger));
        locator.registerSingleton<AnalyticsService>(scene.analytics);
        // The handler is static and captures this fixture, so TearDown has to take it away again.
        AuthScreenController::setWindowSnacks([this](const QString& key) { snacks.append(key); });
        // QML reports faults such as a broken binding as warnings and carries on. Collecting them
        // lets a test fail on them at its end and print them when a page does not open.
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
        scene.answerWith(testing::generatedCatalogue(8));
        // The default is an account with a password. A test that needs another one replaces it
        // before it calls open().
        scene.auth->currentUser = Result<std::optional<AppUser>>::success(userWithPassword(true));
    }
    void TearDown() override
    {
        // The handler goes first, so that nothing during the closing of the window can reach a
        // fixture that is about to be destroyed.
        AuthScreenController::setWindowSnacks({});
        if (window) window->close();
        engine.clearComponentCache();
    }

    // The route's page over "home", once its transition is over.
    QQuickItem* open(const QString& route, const QString& pageName)
    {
        // The window is loaded on the first call and reused afterwards, so one test can visit a
        // page twice over the same home page.
        if (!window) {
            // The QML file is found from this source file's own path, so the test does not depend
            // on the working directory.
            const QDir tests = testing::sourceFolderOf(__FILE__);
            engine.load(QUrl::fromLocalFile(tests.filePath(QStringLiteral("../browse/home/qml/HomeTestWindow.qml"))));
            // The engine reports a failed load through an empty list of root objects. The null
            // returned here makes the caller's assertion fail, and the collected warnings then
            // tell the reason.
            if (engine.rootObjects().isEmpty()) return nullptr;
            window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
            // Home goes underneath first, so that a finished page has somewhere to return to; the
            // tests take arriving there as the sign of success.
            navigation->pushRoute(QStringLiteral("home"));
            if (!waitUntil([&] { return pageNamed(QStringLiteral("homePage")) != nullptr; })) return nullptr;
        }
        // Navigation opens again once the last transition's time is over.
        world.scheduler->advance(Milliseconds(300));
        // A push that leads nowhere is noticed in settledOn, whose wait runs out and gives null.
        navigation->pushRoute(route);
        return settledOn(pageName);
    }
    QQuickItem* pageNamed(const QString& name) const
    {
        // Gives null both when there is no current page and when another page is on top, so it can
        // be polled while the navigator is still moving.
        QQuickItem* page = testing::currentPageOf(window);
        return page && page->objectName() == name ? page : nullptr;
    }
    // Waits in two steps: a page can be the current one while its transition still runs, and a
    // click would then land on a moving target. The page is looked up once more at the end, in
    // case it changed during the second wait.
    QQuickItem* settledOn(const QString& pageName)
    {
        if (!waitUntil([&] { return pageNamed(pageName) != nullptr; })) return nullptr;
        auto* navigator = window->findChild<QQuickItem*>(QStringLiteral("navigator"));
        if (!waitUntil([&] { return !navigator->property("busy").toBool(); })) return nullptr;
        return pageNamed(pageName);
    }
    // Searches the current page only, so an item of the same name on the page below does not
    // count.
    QQuickItem* find(const QString& name) const { return findItem(testing::currentPageOf(window), name); }
    // A missing item and a hidden one both count as not shown. An EXPECT_FALSE on this therefore
    // does not tell whether the item exists; compare find() with nullptr for that.
    bool shown(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // An empty result stands for a missing item, a hidden one or an empty text, so comparing with
    // QString() means that no line can be read on the page.
    QString lineOf(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible() ? item->property("text").toString() : QString();
    }
    QString t(const char* key) const { return scene.translator->t(QString::fromLatin1(key)); }
    void click(const QString& name)
    {
        // Sends a real mouse event to the item's centre, so whatever covers the item would take
        // the click. The assertions leave this helper only; the test itself runs on and fails at
        // its next check.
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        ASSERT_TRUE(item->isVisible()) << name.toStdString();
        // The row of buttons is laid out anew when a step changes.
        if (item->parentItem()) item->parentItem()->ensurePolished();
        // The position is worked out after the layout above has been brought up to date; an older
        // one could lie beside the button.
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Types into the field's input as a paste would put it there.
    void fill(const QString& field, const QString& text)
    {
        // Setting the property replaces the whole text and needs neither focus nor key events. A
        // test of real typing has to send keys instead, as the narrow page's test does for its
        // code.
        QQuickItem* input = findItem(find(field), QStringLiteral("fieldInput"));
        ASSERT_NE(input, nullptr) << field.toStdString();
        input->setProperty("text", text);
    }
    QString typed(const QString& field) const
    {
        // The marker tells a missing input from an empty one, which would otherwise look the same
        // in a failed comparison.
        QQuickItem* input = findItem(find(field), QStringLiteral("fieldInput"));
        return input ? input->property("text").toString() : QStringLiteral("<none>");
    }
    QString fieldError(const QString& field) const
    {
        // Looks inside the named field, because fields on one page use the same name for their
        // error line. Empty means that no error is visible.
        QQuickItem* line = findItem(find(field), QStringLiteral("fieldError"));
        return line && line->isVisible() ? line->property("text").toString() : QString();
    }
    // A picture of the window in English and in German.
    void keep(const QString& page, const QString& state)
    {
        // Without a request for pictures nothing happens here, not even the change of language, so
        // the checks around a call must not rely on it.
        if (!testing::screenshotsWanted()) return;
        EXPECT_FALSE(testing::keepScreenshot(window, page, state).isEmpty());
        scene.translator->setLocale(QStringLiteral("de_DE"));
        EXPECT_FALSE(testing::keepScreenshot(window, page, state, QStringLiteral("de-DE")).isEmpty());
        // The language goes back to English because the page and t() use the same translator, and
        // the next picture is to start in English again.
        scene.translator->setLocale(QStringLiteral("en_US"));
    }
    QString route() const { return navigation->topPage() ? navigation->topPage()->routeName() : QString(); }

    // The order of these members matters: the scene is built from the world, and the navigation
    // and the engine are taken from the scene.
    testing::ShellWorld world;
    testing::HomeScene scene{world, world.clock};
    std::shared_ptr<NavigationService> navigation = scene.navigation;
    QQmlApplicationEngine& engine = scene.engine;
    // The engine owns its root objects, so this pointer is only borrowed. It is null until the
    // first open().
    QQuickWindow* window = nullptr;
    QStringList warnings;
    // Holds the message keys as they were passed on, not translated texts, so the comparisons do
    // not depend on the language.
    QStringList snacks;
};

// The password page in both of its forms: for an account without a
// password the texts of setting one, the fields checked on submit, the code
// step with a code field that keeps digits only, a refused code and a
// refused mail each with their line; after a set the message and back home.
TEST_F(AccountPagesScreenTest, ThePasswordPageSetsAFirstPasswordAndChangesAnExistingOne)
{
    // Set before open(), so that the page meets an account without a password from the start.
    scene.auth->currentUser = Result<std::optional<AppUser>>::success(userWithPassword(false));
    ASSERT_NE(open(ChangePasswordScreen::kRoute, QStringLiteral("changePasswordPage")), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("newPasswordField")); }));
    EXPECT_EQ(lineOf(QStringLiteral("pageTitle")), t("title_set_password"));
    EXPECT_EQ(lineOf(QStringLiteral("setPasswordHint")), t("message_set_password_hint"));
    EXPECT_FALSE(shown(QStringLiteral("confirmCodeButton"))) << "the code's button waits for the code step";
    keep(QStringLiteral("change-password"), QStringLiteral("set-first-step"));

    fill(QStringLiteral("newPasswordField"), QStringLiteral("new secret 1"));
    fill(QStringLiteral("confirmPasswordField"), QStringLiteral("new secret 2"));
    click(QStringLiteral("sendCodeButton"));
    // Read at once, without waiting: the comparison of the two passwords happens on the page
    // itself, within the click.
    EXPECT_EQ(fieldError(QStringLiteral("confirmPasswordField")), t("error_passwords_do_not_match"));
    // The filter matches part of an entry, so an empty result rules out a mail to whatever
    // address.
    EXPECT_TRUE(scene.auth->calls.filter(QStringLiteral("sendPasswordChangeCode")).isEmpty()) << "nothing is mailed for a failed check";
    keep(QStringLiteral("change-password"), QStringLiteral("set-field-error"));

    fill(QStringLiteral("confirmPasswordField"), QStringLiteral("new secret 1"));
    click(QStringLiteral("sendCodeButton"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("codeField")); }));
    // The address comes from the account; nobody typed it on this page.
    EXPECT_TRUE(scene.auth->calls.contains(QStringLiteral("sendPasswordChangeCode ada@example.com")));
    EXPECT_FALSE(shown(QStringLiteral("newPasswordField")));
    EXPECT_FALSE(shown(QStringLiteral("setPasswordHint"))) << "the page keeps the hint above the first step only";
    keep(QStringLiteral("change-password"), QStringLiteral("set-code"));

    // Pasted with letters, blanks, a line end and a seventh digit.
    fill(QStringLiteral("codeField"), QStringLiteral("1a 2\n34567"));
    // The digits in order are 1234567; the letter, the blank and the line end drop out and the
    // seventh digit is cut off, which leaves 123456.
    ASSERT_TRUE(waitUntil([&] { return typed(QStringLiteral("codeField")) == u"123456"; })) << typed(QStringLiteral("codeField")).toStdString();
    // This one result answers the mailing of a code as well as the update, so the failure may be
    // set only after the code step has been reached.
    scene.auth->passwordResult = VoidResult::failure(authkeys::invalidResetCode);
    click(QStringLiteral("confirmCodeButton"));
    ASSERT_TRUE(waitUntil([&] { return lineOf(QStringLiteral("errorLine")) == t("error_verification_code_invalid"); }));
    EXPECT_TRUE(scene.auth->calls.contains(QStringLiteral("updatePassword 123456 ada@example.com new secret 1")));
    EXPECT_TRUE(shown(QStringLiteral("codeField"))) << "a refused code stays on the code step";
    keep(QStringLiteral("change-password"), QStringLiteral("set-wrong-code"));

    scene.auth->passwordResult = VoidResult::success();
    // Neither the code nor the password is entered again: both have to survive the refusal for
    // this second attempt to work.
    click(QStringLiteral("confirmCodeButton"));
    ASSERT_NE(settledOn(QStringLiteral("homePage")), nullptr);
    // The exact list also shows that the refused attempt before it left no message.
    EXPECT_EQ(snacks, QStringList{QStringLiteral("message_password_updated")});

    // Now with a password: the texts of a change; a mail the service refuses
    // is shown and the first step stays.
    scene.auth->currentUser = Result<std::optional<AppUser>>::success(userWithPassword(true));
    ASSERT_NE(open(ChangePasswordScreen::kRoute, QStringLiteral("changePasswordPage")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("newPasswordField")); }));
    EXPECT_EQ(lineOf(QStringLiteral("pageTitle")), t("title_change_password"));
    EXPECT_FALSE(shown(QStringLiteral("setPasswordHint")));
    keep(QStringLiteral("change-password"), QStringLiteral("change-first-step"));
    // Three different failures lead to the same line on this page; the reason is not passed on to
    // the user.
    const struct {
        const char* name;
        QString failure;
    } refusals[] = {
        {"too many mails", authkeys::rateLimited},
        {"no connection", authkeys::network},
        {"a service fault", authkeys::generic},
    };
    // Filled once for the whole loop and for the good attempt after it, so a refused mail must
    // leave the typed passwords in place.
    fill(QStringLiteral("newPasswordField"), QStringLiteral("another secret 1"));
    fill(QStringLiteral("confirmPasswordField"), QStringLiteral("another secret 1"));
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        scene.auth->passwordResult = VoidResult::failure(refusal.failure);
        click(QStringLiteral("sendCodeButton"));
        ASSERT_TRUE(waitUntil([&] { return lineOf(QStringLiteral("errorLine")) == t("error_send_verification_code"); }));
        EXPECT_TRUE(shown(QStringLiteral("newPasswordField")));
        EXPECT_FALSE(shown(QStringLiteral("codeField")));
    }
    keep(QStringLiteral("change-password"), QStringLiteral("change-send-failed"));
    scene.auth->passwordResult = VoidResult::success();
    click(QStringLiteral("sendCodeButton"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("codeField")); }));
    EXPECT_EQ(lineOf(QStringLiteral("errorLine")), QString()) << "the code step starts without the first step's line";
    // A button carries its text in label, not in text, so lineOf() would not find it.
    EXPECT_EQ(find(QStringLiteral("confirmCodeButton"))->property("label").toString(), t("button_change_password"));
    keep(QStringLiteral("change-password"), QStringLiteral("change-code"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The password reset of a signed-out user: the address checked on submit,
// a refused mail and a refused code each with their line, and after the reset the message and back.
TEST_F(AccountPagesScreenTest, TheForgottenPasswordPagesStepByStep)
{
    ASSERT_NE(open(ForgotPasswordScreen::kRoute, QStringLiteral("forgotPasswordPage")), nullptr) << warnings.join('\n').toStdString();
    EXPECT_EQ(lineOf(QStringLiteral("authTitle")), t("title_forgot_password"));
    keep(QStringLiteral("forgot-password"), QStringLiteral("email"));

    // The address has a dot but no @ sign, so it fails the page's own check before anything is
    // sent.
    fill(QStringLiteral("emailField"), QStringLiteral("ada.example.com"));
    click(QStringLiteral("sendCodeButton"));
    EXPECT_EQ(fieldError(QStringLiteral("emailField")), t("error_email_invalid"));
    EXPECT_TRUE(scene.auth->calls.filter(QStringLiteral("sendPasswordResetCode")).isEmpty());
    keep(QStringLiteral("forgot-password"), QStringLiteral("email-error"));

    // A refused mail (the service hides all but a limit) keeps the address step.
    scene.auth->passwordResult = VoidResult::failure(authkeys::rateLimited);
    fill(QStringLiteral("emailField"), QStringLiteral("  ada@example.com "));
    click(QStringLiteral("sendCodeButton"));
    ASSERT_TRUE(waitUntil([&] { return lineOf(QStringLiteral("errorLine")) == t("error_send_verification_code"); }));
    EXPECT_TRUE(shown(QStringLiteral("emailField")));
    keep(QStringLiteral("forgot-password"), QStringLiteral("email-refused"));

    scene.auth->passwordResult = VoidResult::success();
    click(QStringLiteral("sendCodeButton"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("codeField")); }));
    EXPECT_TRUE(scene.auth->calls.contains(QStringLiteral("sendPasswordResetCode ada@example.com")));
    EXPECT_EQ(lineOf(QStringLiteral("errorLine")), QString());
    keep(QStringLiteral("forgot-password"), QStringLiteral("code"));

    // Pasted with a line end.
    fill(QStringLiteral("codeField"), QStringLiteral(" 123456\n"));
    // Both fields hold the same five characters, so the passwords match and the length is what
    // gets refused.
    fill(QStringLiteral("newPasswordField"), QStringLiteral("short"));
    fill(QStringLiteral("confirmPasswordField"), QStringLiteral("short"));
    click(QStringLiteral("resetButton"));
    EXPECT_EQ(fieldError(QStringLiteral("newPasswordField")), t("error_password_too_short"));
    keep(QStringLiteral("forgot-password"), QStringLiteral("code-field-errors"));

    scene.auth->passwordResult = VoidResult::failure(authkeys::invalidResetCode);
    // The code is not filled in again. It stays from the paste above, and the recorded call at the
    // end has it without its blank and line end.
    fill(QStringLiteral("newPasswordField"), QStringLiteral("a new secret 1"));
    fill(QStringLiteral("confirmPasswordField"), QStringLiteral("a new secret 1"));
    click(QStringLiteral("resetButton"));
    ASSERT_TRUE(waitUntil([&] { return lineOf(QStringLiteral("errorLine")) == t("error_verification_code_invalid"); }));
    EXPECT_TRUE(shown(QStringLiteral("codeField")));
    keep(QStringLiteral("forgot-password"), QStringLiteral("wrong-code"));

    scene.auth->passwordResult = VoidResult::success();
    // The second attempt sends the same code and password as the refused one; only the scripted
    // answer has changed.
    click(QStringLiteral("resetButton"));
    ASSERT_NE(settledOn(QStringLiteral("homePage")), nullptr);
    EXPECT_EQ(snacks, QStringList{QStringLiteral("message_password_reset_success")});
    EXPECT_TRUE(scene.auth->calls.contains(QStringLiteral("resetPasswordWithCode 123456 ada@example.com a new secret 1")));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// In a phone-sized window the page takes its narrow form: the app bar, the
// same two steps, a code field that keeps six digits at most, and the same
// outcome.
TEST_F(AccountPagesScreenTest, TheNarrowForgottenPasswordPageInAPhoneSizedWindow)
{
    ASSERT_NE(open(ForgotPasswordScreen::kRoute, QStringLiteral("forgotPasswordPage")), nullptr) << warnings.join('\n').toStdString();
    // Checked with find() and not with shown(): the narrow form must not exist yet, rather than
    // just be hidden.
    EXPECT_EQ(find(QStringLiteral("narrowEmailField")), nullptr) << "the desktop window takes the wide card";
    // The open page has to change its form while it is running. A resize takes effect later, hence
    // the wait for the narrow field.
    window->resize(400, 820);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("narrowEmailField")); }));
    EXPECT_FALSE(shown(QStringLiteral("authScroll")));
    EXPECT_EQ(lineOf(QStringLiteral("pageTitle")), t("title_forgot_password"));
    EXPECT_EQ(lineOf(QStringLiteral("narrowForgotMessage")), t("message_forgot_password_instructions"));
    keep(QStringLiteral("forgot-password-narrow"), QStringLiteral("email"));

    fill(QStringLiteral("narrowEmailField"), QStringLiteral("ada.example.com"));
    click(QStringLiteral("narrowSubmitButton"));
    EXPECT_EQ(fieldError(QStringLiteral("narrowEmailField")), t("error_email_invalid"));
    EXPECT_TRUE(scene.auth->calls.filter(QStringLiteral("sendPasswordResetCode")).isEmpty());

    fill(QStringLiteral("narrowEmailField"), QStringLiteral("ada@example.com"));
    click(QStringLiteral("narrowSubmitButton"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("narrowCodeField")); }));
    // Exactly one call: the malformed address before it sent nothing, and the good one was sent
    // once.
    EXPECT_EQ(scene.auth->calls.filter(QStringLiteral("sendPasswordResetCode")).size(), 1);
    // The line contains the address, so the expected text is translated with the same value filled
    // in.
    EXPECT_EQ(lineOf(QStringLiteral("narrowForgotMessage")), scene.translator->t(QStringLiteral("message_verification_code_sent"), {{"email", "ada@example.com"}}));

    // Typed, the code keeps its digits, six at most.
    QQuickItem* code = findItem(find(QStringLiteral("narrowCodeField")), QStringLiteral("fieldInput"));
    // Key events go to the item with the focus, so without this the digits would not reach the
    // field.
    code->forceActiveFocus();
    // Unlike fill(), this goes key by key: the letter a is dropped, 1 to 6 are taken, and the 7
    // finds the field full.
    for (const char ch : QByteArrayLiteral("12a34567")) if (ch) QTest::keyClick(window, ch);
    EXPECT_EQ(typed(QStringLiteral("narrowCodeField")), QStringLiteral("123456"));
    fill(QStringLiteral("narrowNewPasswordField"), QStringLiteral("a new secret 1"));
    fill(QStringLiteral("narrowConfirmPasswordField"), QStringLiteral("another secret"));
    // The narrow form uses one button for both steps, where the wide one has sendCodeButton and
    // then resetButton.
    click(QStringLiteral("narrowSubmitButton"));
    EXPECT_EQ(fieldError(QStringLiteral("narrowConfirmPasswordField")), t("error_passwords_do_not_match"));
    keep(QStringLiteral("forgot-password-narrow"), QStringLiteral("code-field-errors"));

    // Correcting the one wrong field is enough; the code and the new password are still there from
    // before.
    fill(QStringLiteral("narrowConfirmPasswordField"), QStringLiteral("a new secret 1"));
    click(QStringLiteral("narrowSubmitButton"));
    ASSERT_NE(settledOn(QStringLiteral("homePage")), nullptr);
    EXPECT_EQ(snacks, QStringList{QStringLiteral("message_password_reset_success")});
    EXPECT_TRUE(scene.auth->calls.contains(QStringLiteral("resetPasswordWithCode 123456 ada@example.com a new secret 1")));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The deletion's steps: the warning, a request the service refuses (shown,
// the warning stays), the code step, a second code within the minute (the
// line says one was sent) and a refused code, with nothing deleted.
TEST_F(AccountPagesScreenTest, TheDeletionPagesWithTheRateLimitLineAndAnError)
{
    ASSERT_NE(open(DeleteAccountScreen::kRoute, QStringLiteral("deleteAccountPage")), nullptr) << warnings.join('\n').toStdString();
    EXPECT_EQ(lineOf(QStringLiteral("deleteWarning")), t("message_delete_account_warning"));
    keep(QStringLiteral("delete-account"), QStringLiteral("warning"));

    // Asking for the code and deleting the account have a result each, so one can fail while the
    // other is left as it is.
    scene.auth->deletionCodeResult = VoidResult::failure(authkeys::network);
    click(QStringLiteral("sendDeleteCodeButton"));
    // Here a lost connection gets its own text, whereas the password pages show one line for
    // whatever keeps the mail from going out.
    ASSERT_TRUE(waitUntil([&] { return lineOf(QStringLiteral("errorLine")) == t("auth_error_network"); }));
    EXPECT_TRUE(shown(QStringLiteral("deleteWarning")));
    EXPECT_FALSE(shown(QStringLiteral("codeField")));
    keep(QStringLiteral("delete-account"), QStringLiteral("send-failed"));

    scene.auth->deletionCodeResult = VoidResult::success();
    click(QStringLiteral("sendDeleteCodeButton"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("codeField")); }));
    EXPECT_EQ(lineOf(QStringLiteral("errorLine")), QString());
    keep(QStringLiteral("delete-account"), QStringLiteral("code"));

    // The same kind of refusal reads differently at this point: a code is already on its way, so
    // the line tells that instead of reporting a failed mail.
    scene.auth->deletionCodeResult = VoidResult::failure(authkeys::rateLimited);
    click(QStringLiteral("resendCodeButton"));
    ASSERT_TRUE(waitUntil([&] { return lineOf(QStringLiteral("errorLine")) == t("error_delete_account_code_already_sent"); }));
    keep(QStringLiteral("delete-account"), QStringLiteral("rate-limited"));

    // The request for a code is still scripted to fail here, which does not matter, because
    // confirming uses the other result.
    scene.auth->deletionResult = VoidResult::failure(authkeys::invalidResetCode);
    fill(QStringLiteral("codeField"), QStringLiteral("654321"));
    click(QStringLiteral("confirmDeleteButton"));
    ASSERT_TRUE(waitUntil([&] { return lineOf(QStringLiteral("errorLine")) == t("error_verification_code_invalid"); }));
    // The deletion page is still on top, so the refused code did not lead the user away.
    EXPECT_EQ(route(), DeleteAccountScreen::kRoute);
    EXPECT_TRUE(scene.auth->calls.filter(QStringLiteral("signOut")).isEmpty()) << "a refused code signs nobody out";
    keep(QStringLiteral("delete-account"), QStringLiteral("wrong-code"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

} // namespace
} // namespace tavelin
