#include "app/core/service_locator.h"
#include "app/kit/config/feature_flags.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/tvlogin/approve_tv_login_screen_controller.h"
#include "tests/support/backend_standin/standin_tv_login.h"
#include "tests/support/composed_screen_test.h"
#include "tests/support/fake_qr_scanner.h"
#include "tests/support/quick_items.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"
#include "tests/support/source_path.h"
#include "tests/support/stand_in_route.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::findItem;
using testing::waitUntil;

QUrl testQml(const char* name)
{
    return QUrl::fromLocalFile(testing::sourceFolderOf(__FILE__).filePath(QStringLiteral("qml/") + QString::fromLatin1(name)));
}

// The approval page over the whole program, for a signed-in user, with a TV
// waiting on the service stand-in with its code; the camera is a fake that
// sees what a test shows it.
class ApproveTvLoginScreenTest : public testing::ComposedScreenTest {
protected:
    void SetUp() override
    {
        ComposedScreenTest::SetUp();
        testing::runTask(client->auth().signInWithPassword(kEmail, kPassword));
        ServiceLocator::instance().registerSingleton<QrScannerService>(cameras);
        // The pages it was opened from: settings inside home, with a page
        // of the program between them for the early-leave case.
        navigation->registerRoutes({testing::standInRoute(QStringLiteral("home"), testQml("BelowPage.qml")),
            testing::standInRoute(QStringLiteral("category-visibility"), testQml("BelowPage.qml"))});
        tv = testing::createTvLoginRequest(standin);
    }
    // The window is closed before the base takes down what the page uses. The warnings are checked
    // last, so those raised while closing fail the test too.
    void TearDown() override
    {
        if (window) window->close();
        ComposedScreenTest::TearDown();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    }

    // Leaves the stack as home with the approval page on top. Each step waits for the page to
    // settle, because a push during a running transition would meet a navigator that is still
    // busy.
    void open()
    {
        ASSERT_TRUE(openWindow());
        navigation->goAsRootRoute(QStringLiteral("home"));
        ASSERT_TRUE(settledOn(QStringLiteral("page-home")));
        navigation->pushRoute(ApproveTvLoginScreenController::kRoute);
        ASSERT_TRUE(settledOn(QStringLiteral("approveTvLoginPage")));
    }
    // True once the named page is current and the navigator has finished its transition. Each poll
    // advances the scheduler by 50 ms, so waiting here uses up program time: ten polls bring any
    // pending delay half a second closer. Tests that measure a delay therefore wait with plain
    // waitUntil() until they have done their own advancing.
    bool settledOn(const QString& pageName)
    {
        auto* navigator = window->findChild<QQuickItem*>(QStringLiteral("navigator"));
        return waitUntil([&] {
            scheduler->advance(Milliseconds(50));
            return currentPage() && currentPage()->objectName() == pageName && !navigator->property("busy").toBool();
        });
    }
    QQuickItem* currentPage() const { return testing::currentPageOf(window); }
    // Searches the current page alone, so an item of the same name on a page below it in the stack
    // is not found. Gives null when there is no current page.
    QQuickItem* find(const char* name) const { return currentPage() ? findItem(currentPage(), QString::fromLatin1(name)) : nullptr; }
    // A missing item and a hidden one both count as not shown, so a false result does not tell
    // which of the two it was.
    bool shown(const char* name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    QString textOf(const char* name) const
    {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // Needs a current page. The cast gives null when the page's "screen" property holds no
    // controller of this type, and step() turns that into "<no screen>".
    ApproveTvLoginScreenController* screen() const
    {
        return qobject_cast<ApproveTvLoginScreenController*>(currentPage()->property("screen").value<QObject*>());
    }
    QString step() const { return screen() ? screen()->step() : QStringLiteral("<no screen>"); }
    // The click goes to a point in the window, not to the item itself, so a hidden item has to be
    // ruled out first or the click would land on whatever lies there. An item 100 by 40 with its
    // corner at (20, 10) in the scene is clicked at (70, 30).
    void click(const char* name)
    {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isVisible()) << name;
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Typed into the code field, key by key.
    void type(const QString& text)
    {
        // Focus is forced first because the key events go to the window, which hands them to the
        // item with focus. The field is not cleared, so a second call adds to the text already
        // there. Characters must fit Latin-1, since each one is sent as a single char.
        QQuickItem* field = codeInput();
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus(Qt::TabFocusReason);
        for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    }
    // Takes the page from the entry step to confirming. The service is not asked about the code on
    // the way, which is why an expired code gets through here as well and fails only when it is
    // approved.
    void enterCode(const QString& code)
    {
        type(code);
        click("continueButton");
        ASSERT_TRUE(waitUntil([&] { return step() == u"confirming"; })) << step().toStdString();
    }
    // The text input sits inside the code field, so it is looked up from there and not from the
    // page.
    QQuickItem* codeInput() const { return findItem(find("codeField"), QStringLiteral("fieldInput")); }
    // Translates in the current locale, so an expected text matches the page only while both use
    // the same one. keep() switches back to en_US for this reason.
    QString t(const char* key) const { return translator->t(QString::fromLatin1(key)); }
    QString serviceStatus() const { return jsonTextMember(*testing::tvLoginRequestRow(standin, tv.userCode), "status"); }
    // Does nothing unless screenshots were asked for, so a test must not depend on it for a change
    // of state. The pointer is moved to the bottom left corner to keep hover effects out of the
    // picture, and the state is taken once in the current locale and once in German.
    void keep(const QString& state)
    {
        if (!testing::screenshotsWanted()) return;
        QTest::mouseMove(window, QPoint(4, window->height() - 4));
        EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("approve-tv-login"), state).isEmpty());
        translator->setLocale(QStringLiteral("de_DE"));
        EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("approve-tv-login"), state, QStringLiteral("de-DE")).isEmpty());
        translator->setLocale(QStringLiteral("en_US"));
    }

    // Shared with the service locator, so a test can take the camera away or show it texts while
    // the page is using it.
    std::shared_ptr<testing::FakeQrScannerService> cameras = std::make_shared<testing::FakeQrScannerService>();
    testing::StandinTvLoginRequest tv;
};

TEST_F(ApproveTvLoginScreenTest, TheCodeFieldKeepsEightCapitalsAndDigitsAndSubmitsOnlyACode)
{
    open();
    EXPECT_EQ(textOf("pageTitle"), t("tv_login_approve_title"));
    keep(QStringLiteral("entry-empty"));

    click("continueButton");
    EXPECT_EQ(step(), QStringLiteral("entry"));
    EXPECT_FALSE(shown("codeError")) << "an empty field submits nothing";

    // Eight characters typed in mixed case come out as capitals with a dash after the fourth. The
    // cursor stands at 9 because the dash counts: 8 characters plus 1.
    type(QStringLiteral("ab12cd34"));
    QQuickItem* field = codeInput();
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("AB12-CD34"));
    EXPECT_EQ(field->property("cursorPosition").toInt(), 9);
    type(QStringLiteral("9"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("AB12-CD34")) << "a ninth character is dropped";
    EXPECT_EQ(field->property("cursorPosition").toInt(), 9);
    keep(QStringLiteral("entry-formatted"));

    // Three characters are too few for a code. Return submits just as the button does, and the
    // refused text stays in the field, in capitals and without a dash, so the user can complete
    // it.
    field->setProperty("text", QString());
    type(QStringLiteral("abc"));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("codeError"); }));
    EXPECT_EQ(textOf("codeError"), t("tv_login_approve_invalid_code"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("ABC"));
    EXPECT_EQ(step(), QStringLiteral("entry"));
    keep(QStringLiteral("entry-error"));
    EXPECT_TRUE(standin.calls(QStringLiteral("tv_login_approve")).isEmpty());
}

TEST_F(ApproveTvLoginScreenTest, ApprovingSignsTheTvInAndThePageClosesTwoSecondsLater)
{
    open();
    // Typed in lower case and shown in capitals, so the comparison below also covers the
    // conversion.
    enterCode(tv.userCode.toLower());
    EXPECT_EQ(textOf("confirmCode"), tv.userCode);
    EXPECT_EQ(textOf("confirmWarning"), t("tv_login_approve_warning"));
    keep(QStringLiteral("confirm"));

    click("approveButton");
    ASSERT_TRUE(waitUntil([&] { return step() == u"approved"; })) << step().toStdString();
    EXPECT_EQ(serviceStatus(), QStringLiteral("approved"));
    EXPECT_EQ(textOf("resultTitle"), t("tv_login_approve_done_title"));
    EXPECT_FALSE(shown("okButton"));
    EXPECT_FALSE(shown("rescanButton"));
    keep(QStringLiteral("approved"));

    // No poll has moved the scheduler since the approval, so the full two seconds are still ahead:
    // at 1900 ms the page is on top, and the next 100 ms complete the 2000 and close it.
    scheduler->advance(Milliseconds(1900));
    EXPECT_EQ(navigation->topRoute(), ApproveTvLoginScreenController::kRoute);
    scheduler->advance(Milliseconds(100));
    EXPECT_TRUE(settledOn(QStringLiteral("page-home")));
    EXPECT_EQ(navigation->depth(), 1);
}

TEST_F(ApproveTvLoginScreenTest, LeavingBeforeTheCloseClosesNoOtherPage)
{
    open();
    // Builds a stack of three: home, category-visibility and the approval page. With just home
    // below, a close that hit the wrong page would be harder to tell from a correct one.
    navigation->goAsRootRoute(QStringLiteral("home"));
    ASSERT_TRUE(settledOn(QStringLiteral("page-home")));
    navigation->pushRoute(QStringLiteral("category-visibility"));
    ASSERT_TRUE(settledOn(QStringLiteral("page-category-visibility")));
    navigation->pushRoute(ApproveTvLoginScreenController::kRoute);
    ASSERT_TRUE(settledOn(QStringLiteral("approveTvLoginPage")));
    enterCode(tv.userCode);
    click("approveButton");
    ASSERT_TRUE(waitUntil([&] { return step() == u"approved"; }));

    click("backButton");
    ASSERT_TRUE(settledOn(QStringLiteral("page-category-visibility"))) << navigation->topRoute().toStdString() << " " << navigation->depth();
    // Well past the two seconds. If the pending close still ran, it would take category-visibility
    // off the stack and leave a depth of 1 instead of 2.
    scheduler->advance(Milliseconds(3000));
    EXPECT_EQ(navigation->topRoute(), QStringLiteral("category-visibility"));
    EXPECT_EQ(navigation->depth(), 2);
}

TEST_F(ApproveTvLoginScreenTest, RejectingShowsTheRefusalUntilOk)
{
    open();
    enterCode(tv.userCode);
    click("rejectButton");
    ASSERT_TRUE(waitUntil([&] { return step() == u"denied"; }));
    EXPECT_EQ(serviceStatus(), QStringLiteral("denied"));
    EXPECT_EQ(textOf("resultTitle"), t("tv_login_approve_denied_title"));
    EXPECT_EQ(textOf("resultMessage"), t("tv_login_approve_denied_message"));
    keep(QStringLiteral("denied"));

    // Longer than the two seconds after which an approval closes, so a page still on top shows
    // that a refusal waits for the button.
    scheduler->advance(Milliseconds(3000));
    EXPECT_EQ(navigation->topRoute(), ApproveTvLoginScreenController::kRoute) << "only an approval closes by itself";
    click("okButton");
    EXPECT_TRUE(settledOn(QStringLiteral("page-home")));
}

TEST_F(ApproveTvLoginScreenTest, AnExpiredCodeShowsTheErrorAndTheRetryStartsWithAnEmptyField)
{
    // A second request with a lifetime of zero seconds, so its code has run out by the time it is
    // approved. The fixture's own request stays valid and is not used here.
    const testing::StandinTvLoginRequest stale = testing::createTvLoginRequest(standin, std::chrono::seconds(0));
    open();
    enterCode(stale.userCode);
    click("approveButton");
    ASSERT_TRUE(waitUntil([&] { return step() == u"error"; }));
    EXPECT_EQ(textOf("resultTitle"), t("title_error"));
    EXPECT_EQ(textOf("resultMessage"), t("tv_login_code_expired"));
    EXPECT_FALSE(shown("okButton"));
    keep(QStringLiteral("expired"));

    click("rescanButton");
    ASSERT_TRUE(waitUntil([&] { return step() == u"entry"; }));
    EXPECT_EQ(codeInput()->property("text").toString(), QString());
    EXPECT_FALSE(shown("codeError"));
    EXPECT_EQ(cameras->created, 0) << "the retry leads to typing, not to the camera";
}

TEST_F(ApproveTvLoginScreenTest, ARejectTheServiceDidNotTakeIsAnError)
{
    open();
    enterCode(tv.userCode);
    // Set for the deny procedure alone and after the code was accepted, so the failure hits
    // exactly the reject. The request must then still be pending on the service.
    standin.setFailure(testing::StandinFailure::serverError, "/rest/v1/rpc/tv_login_deny");
    click("rejectButton");
    ASSERT_TRUE(waitUntil([&] { return step() == u"error"; })) << step().toStdString();
    EXPECT_EQ(textOf("resultMessage"), t("tv_login_approve_failed"));
    EXPECT_EQ(serviceStatus(), QStringLiteral("pending"));
}

TEST_F(ApproveTvLoginScreenTest, TheCameraReadsTheTvsQrCodeAndItsArrowLeadsBackToTyping)
{
    open();
    ASSERT_TRUE(shown("scanDivider"));
    click("scanButton");
    ASSERT_TRUE(waitUntil([&] { return step() == u"scanning" && shown("manualButton"); }));
    ASSERT_NE(cameras->last, nullptr);
    EXPECT_TRUE(cameras->last->running);
    EXPECT_NE(cameras->last->preview, nullptr) << "the view shows what the camera sees";

    // In the scanning step the arrow goes back one step within the page. The camera has to stop
    // with it, and the next scan starts the same one again instead of creating another.
    click("backButton");
    ASSERT_TRUE(waitUntil([&] { return step() == u"entry"; }));
    EXPECT_EQ(navigation->topRoute(), ApproveTvLoginScreenController::kRoute) << "the arrow leaves the camera, not the page";
    EXPECT_FALSE(cameras->last->running);

    click("scanButton");
    ASSERT_TRUE(waitUntil([&] { return step() == u"scanning"; }));
    EXPECT_EQ(cameras->created, 1) << "one camera for the page";
    // The code is the right one, but the link is not of the tavelin scheme, so it is refused and
    // the camera keeps looking.
    cameras->last->see({QStringLiteral("https://tv-login.example?code=") + tv.userCode});
    EXPECT_EQ(step(), QStringLiteral("scanning"));
    ASSERT_TRUE(waitUntil([&] { return shown("scanError"); }));
    EXPECT_EQ(textOf("scanError"), t("tv_login_approve_invalid_code"));
    keep(QStringLiteral("scanning-refused"));
    // Several texts seen at once: the empty one is passed over, the link is taken with its code
    // turned to capitals, and the plain code after it has no effect. Reading a code leads to the
    // confirmation and approves nothing by itself.
    cameras->last->see({QString(), QStringLiteral("tavelin://tv-login?code=") + tv.userCode.toLower(), QStringLiteral("ZZZZ-ZZZZ")});
    ASSERT_TRUE(waitUntil([&] { return step() == u"confirming"; }));
    EXPECT_EQ(textOf("confirmCode"), tv.userCode);
    EXPECT_FALSE(cameras->last->running);
    EXPECT_TRUE(standin.calls(QStringLiteral("tv_login_approve")).isEmpty());
}

TEST_F(ApproveTvLoginScreenTest, NoScanPathWithoutACameraOrWhileTheServiceSwitchesItOff)
{
    cameras->camera = false;
    open();
    EXPECT_FALSE(shown("scanDivider"));
    EXPECT_FALSE(shown("scanButton"));

    // Now the reverse case: a camera is present but the flag is off, and the scan path stays
    // hidden.
    cameras->camera = true;
    FeatureFlags::instance().readFrom(json::object{{"qr_scan_enabled", false}});
    click("continueButton");
    EXPECT_FALSE(shown("scanDivider"));
    EXPECT_FALSE(shown("scanButton"));
    // Calls the controller directly, past the hidden button, to show that it checks the flag
    // itself.
    screen()->startScanning();
    EXPECT_EQ(step(), QStringLiteral("entry"));

    // The open page follows the flag, so the button comes back without reopening it.
    FeatureFlags::instance().readFrom(json::object{{"qr_scan_enabled", true}});
    EXPECT_TRUE(waitUntil([&] { return shown("scanButton"); }));
}

} // namespace
} // namespace tavelin
