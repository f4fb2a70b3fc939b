/*
 * Loads real QML pages into windows, works them with simulated keys and clicks, and reads back
 * properties, positions and grabbed pixels. The base fixture puts a theme and a translator into
 * the service locator and registers three routes before the engine loads a page. Tests then act
 * through the shell's navigation and dialogs, through the QML hosts or by input, and wait until
 * the scene has caught up. Derived fixtures show one page in a window of their own and release it
 * in TearDown, while the window and the engine still exist.
 */
#include "app/core/detached_task.h"
#include "app/kit/localization/translator.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/storage/stored_record.h"
#include "platform/system/key_value_preferences.h"
#include "tests/kit/shell_fixture.h"
#include "tests/kit/source_files.h"
#include "tests/kit/theme/contrast.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"

#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tavelin {
namespace {

using testing::BoxTestEnvironment;
using testing::waitUntil;

// The pages are read from the source tree when the test runs, not from built-in resources, so the
// sources have to be present.
QUrl testQml(const char* name)
{
    return QUrl::fromLocalFile(testing::sourceRoot() + QStringLiteral("/tests/kit/qml/") + QString::fromLatin1(name));
}

// The QML module over a container with the shell's services, a window with
// the navigator, the snack host and the dialog host.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceLocator& locator = ServiceLocator::instance();
        // Each piece rests on the one before: the reader for stored ThemePrefs, then the store and
        // the model over it, then the theme over that model.
        registerRecordReader<ThemePrefs>(locator);
        auto model = std::make_shared<ThemeVariantModel>(std::make_shared<ThemePrefsStore>(shell.logger, boxes.opener));
        locator.registerSingleton<AppTheme>(std::make_shared<AppTheme>(model));
        auto translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
        // The language is fixed, so expected texts such as "Dark" do not depend on the machine the
        // tests run on.
        translator->initialize(QStringLiteral("en_US"));
        locator.registerSingleton<Translator>(translator);
        // The three routes share TestPage.qml; the tests tell the pages apart by object name,
        // "page-first" for "first" and so on.
        shell.navigation->registerRoutes({route("first"), route("second"), route("third")});
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // QML errors do not fail a test by themselves. They are gathered here so that a test can
        // demand an empty list, or print them when a window does not come up.
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    }

    RouteEntry route(const char* name)
    {
        RouteEntry entry = shell.route(QString::fromLatin1(name));
        entry.page = testQml("TestPage.qml");
        return entry;
    }

    // Returns null when the QML cannot be loaded, so callers have to check. The engine owns the
    // window, and the first root object is taken, which makes this a call for once per test.
    QQuickWindow* openWindow()
    {
        engine.load(testQml("TestWindow.qml"));
        if (engine.rootObjects().isEmpty()) return nullptr;
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        // Best effort: the offscreen platform may never report the window active.
        (void)QTest::qWaitForWindowActive(window);
        return window;
    }

    // Shows a test page in a window of its own; none (with the error noted)
    // when the page cannot be built.
    std::unique_ptr<QQuickItem> showInWindow(QQuickWindow& window, const char* page, QSize size)
    {
        window.resize(size);
        QQmlComponent component(&engine, testQml(page));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        if (!root) {
            ADD_FAILURE() << page << ": " << component.errorString().toStdString();
            return root;
        }
        // This sets only the visual parent. The item still belongs to the returned pointer, and
        // the caller has to let it go while the window and the engine are alive.
        root->setParentItem(window.contentItem());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.requestActivate();
        // Best effort: the offscreen platform may never report the window active.
        (void)QTest::qWaitForWindowActive(&window);
        return root;
    }

    // Null when there is no navigator or it shows no page yet, so a wait for the first page has to
    // test the result before reading its name.
    QQuickItem* currentPage(QQuickWindow* window)
    {
        auto* navigator = window->findChild<QQuickItem*>(QStringLiteral("navigator"));
        return navigator ? navigator->property("currentItem").value<QQuickItem*>() : nullptr;
    }

    testing::ShellFixture shell;
    BoxTestEnvironment boxes;
    QQmlApplicationEngine engine;
    QStringList warnings;
};

TEST_F(ScreenTest, PagesPushedByNameShowReplaceAndPopWithHooksOnceEach)
{
    QQuickWindow* window = openWindow();
    ASSERT_NE(window, nullptr) << warnings.join('\n').toStdString();

    shell.navigation->pushRoute(QStringLiteral("first"));
    // The scene follows the push only once events have run, hence the wait. The null check covers
    // the time before the first page is there.
    ASSERT_TRUE(waitUntil([&] { return currentPage(window) && currentPage(window)->objectName() == QStringLiteral("page-first"); }));
    EXPECT_EQ(*shell.journal, QStringList({"onStart"}));

    shell.navigation->replaceRoute(QStringLiteral("second"));
    ASSERT_TRUE(waitUntil([&] { return currentPage(window)->objectName() == QStringLiteral("page-second"); }));
    shell.navigation->pushRoute(QStringLiteral("third"));
    ASSERT_TRUE(waitUntil([&] { return currentPage(window)->objectName() == QStringLiteral("page-third"); }));
    // Escape goes back one page: "third" leaves, and "second" shows again without a further
    // onStart because it stayed alive underneath. That makes three starts and two stops in the
    // journal below.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return currentPage(window)->objectName() == QStringLiteral("page-second"); }));
    // The new page comes up before the one it replaces goes; each hook runs once per page.
    EXPECT_EQ(*shell.journal, QStringList({"onStart", "onStart", "onStop", "onStart", "onStop"}));
    EXPECT_EQ(shell.navigation->routeNames(), QStringList({"second"}));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ScreenTest, ASecondSnackReplacesTheFirst)
{
    QQuickWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    QObject* snacks = window->findChild<QObject*>(QStringLiteral("snacks"));
    ASSERT_NE(snacks, nullptr);
    // The call matches only with all five arguments, each as a QVariant; an empty QVariant stands
    // for one that is left out. If nothing matched, no snack would appear and the text check below
    // would fail.
    QMetaObject::invokeMethod(snacks, "showSnackMessage", Q_ARG(QVariant, QStringLiteral("first message")), Q_ARG(QVariant, 4000),
        Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
    EXPECT_EQ(snacks->property("currentText").toString(), QStringLiteral("first message"));
    // No duration is given this time, so the 4000 ms read back below was filled in by the host.
    QMetaObject::invokeMethod(snacks, "showSnackMessage", Q_ARG(QVariant, QStringLiteral("second message")), Q_ARG(QVariant, QVariant()),
        Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
    EXPECT_EQ(snacks->property("currentText").toString(), QStringLiteral("second message"));
    EXPECT_EQ(snacks->property("current").value<QJSValue>().property("durationMs").toInt(), 4000) << "4 s by default";
    const auto texts = window->findChildren<QQuickItem*>(QStringLiteral("snackText"));
    // Exactly one text item may be left: the second message takes the place of the first and does
    // not stack on it.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first()->property("text").toString(), QStringLiteral("second message"));
}

class SurfaceTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        root = showInWindow(window, "SurfacesPage.qml", QSize(400, 200));
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // use the root without checking it.
        ASSERT_TRUE(root);
        first = root->findChild<QQuickItem*>(QStringLiteral("first"));
        second = root->findChild<QQuickItem*>(QStringLiteral("second"));
        inert = root->findChild<QQuickItem*>(QStringLiteral("inert"));
    }
    // The item pointers found in SetUp belong to this root and must not be used after it is gone.
    void TearDown() override { root.reset(); }
    // Scene positions match window positions, which is what the simulated mouse expects.
    QPoint centre(QQuickItem* item) const { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QQuickItem* first = nullptr;
    QQuickItem* second = nullptr;
    QQuickItem* inert = nullptr;
};

TEST_F(SurfaceTest, EnterAndSpaceActivateAFocusedSurfaceOncePerPress)
{
    // Keys go to the item that has the focus, so the surface needs it first. Return and Space add
    // one activation each, which gives the count of 2.
    first->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(root->property("firstCount").toInt(), 2);
    // The surface without an action gets both a key and a click, and the counter has to stay at 2
    // through both.
    inert->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(inert));
    EXPECT_EQ(root->property("firstCount").toInt(), 2) << "a surface without an action does nothing";
    EXPECT_TRUE(inert->property("highlighted").toBool()) << "but it still lights up";
}

TEST_F(SurfaceTest, KeyboardHighlightAfterTabNotAfterAClick)
{
    // A click focuses the surface as well, but without the keyboard highlight. The Tab that
    // follows moves the focus on, and the second surface shows it.
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(first));
    EXPECT_EQ(root->property("firstCount").toInt(), 1);
    EXPECT_TRUE(first->hasActiveFocus());
    EXPECT_FALSE(first->property("focusHighlighted").toBool());
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(second->hasActiveFocus());
    EXPECT_TRUE(second->property("focusHighlighted").toBool());
    EXPECT_TRUE(second->property("highlighted").toBool());
}

TEST_F(ScreenTest, ClickingTheBarrierDismissesTheDialog)
{
    QQuickWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    // Two levels tell three states apart: the outer one is empty while the dialog is open, only
    // the inner one is empty when it was dismissed without an answer, and both are filled when a
    // button gave a value.
    std::optional<std::optional<QVariant>> result;
    // The coroutine reaches its captures through this lambda object, so the lambda needs a name
    // and has to live until the dialog is answered; a temporary would be gone at the first
    // suspension.
    auto show = [&]() -> QCoro::Task<> { result = co_await shell.dialogs->showTintedDialog(testQml("TestDialog.qml")); };
    startDetached(show());
    QQuickItem* host = window->findChild<QQuickItem*>(QStringLiteral("dialogs"));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(waitUntil([&] { return host->property("openCount").toInt() == 1; })) << host->property("openCount").toInt();
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QQuickItem*>(QStringLiteral("testDialog")) != nullptr; }));
    // This point near the window's corner lies outside the dialog, on the barrier.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());

    // Without clearing the old answer, the next wait for a result would succeed at once.
    result.reset();
    startDetached(show());
    ASSERT_TRUE(waitUntil([&] { return host->property("openCount").toInt() == 1; }));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value()) << "Escape dismisses the dialog";
    EXPECT_EQ(shell.dialogs->openCount(), 0);

    result.reset();
    startDetached(show());
    QQuickItem* ok = nullptr;
    // The button can exist before it has been laid out. With a width of 0 its centre would be no
    // useful place to click.
    ASSERT_TRUE(waitUntil([&] { return (ok = window->findChild<QQuickItem*>(QStringLiteral("okButton"))) != nullptr && ok->width() > 0; }));
    QTest::mouseClick(window, Qt::LeftButton, {}, ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // A dismissal would turn into an empty string here and fail the comparison, instead of
    // throwing on an empty optional.
    EXPECT_EQ(result->value_or(QVariant()).toString(), QStringLiteral("ok"));
}

// A dialog opened as not dismissible (a question that needs its answer, a
// progress ring) ignores the barrier and Escape; its buttons, or its opener,
// still close it.
TEST_F(ScreenTest, ADialogThatMayNotBeDismissedIgnoresTheBarrierAndEscape)
{
    QQuickWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    std::optional<std::optional<QVariant>> result;
    // The last argument makes the dialog one that may not be dismissed; otherwise it is the same
    // dialog as in the test before.
    auto show = [&]() -> QCoro::Task<> { result = co_await shell.dialogs->showTintedDialog(testQml("TestDialog.qml"), {}, false); };
    startDetached(show());
    QQuickItem* ok = nullptr;
    // The button is found and laid out before the barrier is clicked, so the click and the Escape
    // meet a dialog that is really there.
    ASSERT_TRUE(waitUntil([&] { return (ok = window->findChild<QQuickItem*>(QStringLiteral("okButton"))) != nullptr && ok->width() > 0; }));
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(window, Qt::Key_Escape);
    // Nothing is supposed to happen, so there is no condition to wait for. The pause gives a
    // wrongly accepted click or key time to close the dialog before the check.
    QTest::qWait(50);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(shell.dialogs->openCount(), 1);
    QTest::mouseClick(window, Qt::LeftButton, {}, ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->value_or(QVariant()).toString(), QStringLiteral("ok"));

    // One opened without waiting goes when its opener closes it.
    QQuickItem* host = window->findChild<QQuickItem*>(QStringLiteral("dialogs"));
    // The first dialog has to be gone from the host, or the later wait for a count of 1 could be
    // met by it and not by the new one.
    ASSERT_TRUE(waitUntil([&] { return host->property("openCount").toInt() == 0; }));
    // Returns an id at once instead of waiting for an answer; whoever opened the dialog closes it
    // with that id.
    const int progress = shell.dialogs->openTintedDialog(testQml("TestDialog.qml"), {}, false);
    ASSERT_TRUE(waitUntil([&] { return host->property("openCount").toInt() == 1; }));
    shell.dialogs->close(progress, {});
    ASSERT_TRUE(waitUntil([&] { return host->property("openCount").toInt() == 0; })) << host->property("openCount").toInt();
    // An invisible item takes no mouse input, so the empty host does not stand in the way of the
    // page below it.
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(shell.dialogs->openCount(), 0);
}

// A modal dialog holds the keyboard: Tab goes round its own buttons, Enter
// and Escape act on it, never on the page behind, and focus goes back to
// where it was when the dialog closes.
TEST_F(ScreenTest, ADialogKeepsTheKeyboardAndGivesItBack)
{
    QQuickWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    shell.navigation->pushRoute(QStringLiteral("first"));
    ASSERT_TRUE(waitUntil([&] { return currentPage(window) && currentPage(window)->objectName() == QStringLiteral("page-first"); }));
    QQuickItem* page = currentPage(window);
    QQuickItem* pageButton = page->findChild<QQuickItem*>(QStringLiteral("pageButton"));
    // Gives the page a focus to lose and get back. The Tab reason makes it a keyboard focus, which
    // is checked again after the dialog has closed.
    pageButton->forceActiveFocus(Qt::TabFocusReason);

    std::optional<std::optional<QVariant>> result;
    auto show = [&]() -> QCoro::Task<> { result = co_await shell.dialogs->showTintedDialog(testQml("TestDialog.qml")); };
    startDetached(show());
    QQuickItem* dialog = nullptr;
    // Keys pressed before the dialog is there would go to the page.
    ASSERT_TRUE(waitUntil([&] { return (dialog = window->findChild<QQuickItem*>(QStringLiteral("testDialog"))) != nullptr; }));
    const auto focused = [&] { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); };

    QStringList visited;
    // Four presses over two buttons go round twice, which shows that the focus wraps inside the
    // dialog and does not slip out to the page.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        visited << focused();
    }
    EXPECT_EQ(visited.join(u' ').toStdString(), "cancelButton okButton cancelButton okButton");
    // From the OK button one step back gives Cancel. The next step back arrives as Key_Backtab,
    // another form Shift+Tab can take, and wraps round to OK.
    QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused().toStdString(), "cancelButton");
    QTest::keyClick(window, Qt::Key_Backtab);
    EXPECT_EQ(focused().toStdString(), "okButton");
    // The focus is on the OK button, so Return has to answer the dialog. The page's click counter
    // shows that the key did not reach the button behind.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->value_or(QVariant()).toString(), QStringLiteral("ok"));
    EXPECT_EQ(page->property("buttonClicks").toInt(), 0);
    EXPECT_TRUE(pageButton->hasActiveFocus()) << "focus went to " << focused().toStdString();
    EXPECT_TRUE(pageButton->property("focusHighlighted").toBool()) << "and shows as keyboard focus again";

    result.reset();
    startDetached(show());
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QQuickItem*>(QStringLiteral("testDialog")) != nullptr; }));
    // Three presses end on the Cancel button, so Escape is pressed while a button inside the
    // dialog has the focus and still has to dismiss it.
    for (int i = 0; i < 3; ++i) QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value()) << "Escape still dismisses the dialog";
    EXPECT_EQ(shell.navigation->routeNames(), QStringList({"first"})) << "and does not go back on the page behind";
    EXPECT_TRUE(pageButton->hasActiveFocus());
}

TEST_F(ScreenTest, VisibleTextsFollowALanguageSwitch)
{
    QQmlComponent component(&engine);
    // Only the locale changes after this, so the text can follow only if the switch makes the
    // binding run again. The second key has no translation and comes back as the key itself in all
    // three languages.
    component.setData(R"(import QtQuick
import Tavelin.Kit
Text { text: Tr.t("theme_variant_dark") + " / " + Tr.t("no_such_key") })", QUrl());
    std::unique_ptr<QObject> text(component.create());
    ASSERT_TRUE(text) << component.errorString().toStdString();
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Dark / no_such_key"));
    // The text is read right after the switch without letting events run, so the binding has to
    // update within setLocale.
    ServiceLocator::instance().get<Translator>()->setLocale(QStringLiteral("fr_FR"));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Sombre / no_such_key"));
    ServiceLocator::instance().get<Translator>()->setLocale(QStringLiteral("tr_TR"));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Koyu / no_such_key"));
}

TEST_F(ScreenTest, LoadingButtonArtworkFallbackAndCentredPanel)
{
    QQuickWindow window;
    const std::unique_ptr<QQuickItem> page = showInWindow(window, "ElementsPage.qml", QSize(600, 400));
    ASSERT_TRUE(page);

    QQuickItem* button = page->findChild<QQuickItem*>(QStringLiteral("loadingButton"));
    // The button is in its loading state, so a click on its centre must not be counted.
    QTest::mouseClick(&window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_EQ(page->property("loadingClicks").toInt(), 0);

    QQuickItem* artwork = page->findChild<QQuickItem*>(QStringLiteral("brokenTwice"));
    ASSERT_TRUE(waitUntil([&] { return artwork->property("showingFallback").toBool(); }))
        << "a second address equal to the failed one goes straight to the fallback";

    QQuickItem* panel = page->findChild<QQuickItem*>(QStringLiteral("panel"));
    QQuickItem* column = page->findChild<QQuickItem*>(QStringLiteral("panelColumn"));
    // The panel measures 400 each way with 24 of padding on each side, which leaves 352 for the
    // column. Its content is 200 high, so the spare 152 is split in two and the column starts at
    // 24 + 76 = 100.
    EXPECT_DOUBLE_EQ(column->width(), 400 - 48) << "narrower than the maximum width: the available width";
    EXPECT_DOUBLE_EQ(column->y(), 24 + (400 - 48 - 200) / 2.0) << "short content sits in the middle";
    EXPECT_DOUBLE_EQ(panel->property("contentHeight").toDouble(), 400);
    // With 102 left for 200 of content, plain centring would give 24 - 49 = -25 and push the top
    // out of reach. The column stays at the padding instead, and the content height becomes 248.
    page->setProperty("panelHeight", 150);
    EXPECT_DOUBLE_EQ(column->y(), 24);
    EXPECT_DOUBLE_EQ(panel->property("contentHeight").toDouble(), 200 + 48) << "long content scrolls";
}

// The gallery of shared elements in a window of its own.
class GalleryScreenTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        gallery = showInWindow(window, "GalleryPage.qml", QSize(1280, 820));
        ASSERT_TRUE(gallery);
    }
    void TearDown() override { gallery.reset(); }

    // A missing name is noted as a failure, but null still comes back; a caller that uses the
    // result directly relies on the item being there.
    QQuickItem* item(const char* name) const
    {
        auto* found = gallery->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPoint scenePoint(QQuickItem* of, qreal x, qreal y) const { return of->mapToScene(QPointF(x, y)).toPoint(); }
    // The window as it shows once colour and opacity animations are done.
    QImage grab()
    {
        // The pause has to be longer than the animations, or the grabbed colours would lie
        // somewhere between two states. Every grab costs this time, so use one image for several
        // pixels where possible.
        QTest::qWait(250);
        return window.grabWindow();
    }
    // The colour of the pixel that holds the point (x, y) of the item.
    static QColor pixel(const QImage& image, QQuickItem* of, qreal x, qreal y)
    {
        // Scene positions are in logical pixels and the image in device pixels. Rounding down
        // finds the pixel that covers the point: at a ratio of 2, x = 10.3 becomes 20.6 and lies
        // in pixel 20, while rounding to the nearest would read pixel 21.
        const QPointF at = of->mapToScene(QPointF(x, y)) * image.devicePixelRatio();
        return image.pixelColor(QPoint(qFloor(at.x()), qFloor(at.y())));
    }

    QQuickWindow window;
    std::unique_ptr<QQuickItem> gallery;
};

// Compares each channel on its own and leaves out alpha. The limit is included: a difference of 6
// passes by default, 7 does not.
bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance && std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(const QColor& color)
{
    return color.name(QColor::HexArgb).toStdString();
}

TEST_F(GalleryScreenTest, TheGalleryShowsEveryElementInTheDarkTheme)
{
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    // A missing item gives an invalid size, so the comparison fails with a message and the test
    // does not crash.
    const auto sizeOf = [&](const char* name) {
        QQuickItem* found = item(name);
        return found ? QSizeF(found->width(), found->height()) : QSizeF();
    };
    EXPECT_EQ(sizeOf("toggleOn"), QSizeF(48, 48));
    EXPECT_NEAR(sizeOf("skeletonGrid").width(), 420 - 48, 0.5);
    EXPECT_EQ(item("skeletonGrid")->childItems().size(), 19) << "18 blocks and the repeater";
    EXPECT_TRUE(item("artworkFallback")->isVisible());
    EXPECT_FALSE(item("emptyPlain")->findChild<QQuickItem*>(QStringLiteral("emptySubtitle"))->isVisible());
    QQuickItem* loading = item("loadingButton");
    EXPECT_FALSE(loading->isEnabled());
    EXPECT_TRUE(loading->findChild<QQuickItem*>(QStringLiteral("buttonSpinner"))->isVisible());
    EXPECT_EQ(gallery->property("color").value<QColor>(), ThemeColors::dark().background);

    // What follows only makes pictures, so an ordinary run ends here with the checks above done.
    if (!testing::screenshotsWanted()) return;
    item("logoTileFocused")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_FALSE(testing::keepScreenshot(&window, QStringLiteral("gallery"), QStringLiteral("elements")).isEmpty());
    item("secondaryButton")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_FALSE(testing::keepScreenshot(&window, QStringLiteral("gallery"), QStringLiteral("button-focus")).isEmpty());
    // Takes the focus off the button, so its ring is not in the tooltip picture.
    gallery->forceActiveFocus(Qt::OtherFocusReason);
    QTest::mouseMove(&window, scenePoint(item("toggleOff"), 24, 24));
    QObject* tip = item("toggleOff")->findChild<QObject*>(QStringLiteral("toggleTooltip"));
    // The popup counts as opened only when its entry animation is over, so the picture does not
    // catch it half shown.
    EXPECT_TRUE(tip && waitUntil([&] { return tip->property("opened").toBool(); }));
    EXPECT_FALSE(testing::keepScreenshot(&window, QStringLiteral("gallery"), QStringLiteral("tooltip")).isEmpty());
}

// Every text gets the Sora face of the weight it asks for; the installed
// files would otherwise give ExtraBold to all of them.
TEST_F(GalleryScreenTest, EveryTextShowsTheFaceOfItsWeight)
{
    int checked = 0;
    for (QQuickItem* text : gallery->findChildren<QQuickItem*>()) {
        // The class behind Text has no public header in Qt, so it is recognised by its name.
        if (!text->inherits("QQuickText")) continue;
        const QFont font = text->property("font").value<QFont>();
        // Texts in other families are passed over, since the face names compared below apply to
        // this family alone.
        if (font.family() != AppTheme::kFontFamily) continue;
        ++checked;
        // A QFont holds only what was asked for; QFontInfo tells which face was really picked, and
        // that is where a wrong weight shows.
        EXPECT_EQ(QFontInfo(font).styleName().toStdString(), soraStyleName(font.weight()).toStdString())
            << "\"" << text->property("text").toString().toStdString() << "\" at weight " << font.weight();
    }
    // Guards against a loop that finds no text in this family and so passes without checking
    // anything.
    EXPECT_GT(checked, 10);
}

// The keyboard focus shows as an accent ring just outside the element, on
// primary and secondary buttons and on round toggles alike.
TEST_F(GalleryScreenTest, KeyboardFocusIsVisibleOnButtonsAndToggles)
{
    const QColor accent = ThemeColors::dark().accent;
    const QColor background = ThemeColors::dark().background;
    for (const char* name : {"primaryButton", "secondaryButton", "toggleOff"}) {
        QQuickItem* element = item(name);
        // The ring's middle pixel; elements may sit at fractions of a pixel,
        // so the one of three that is nearest the ring's colour.
        const auto outside = [&] {
            const QImage image = grab();
            QColor best;
            for (const qreal x : {-2.5, -3.0, -3.5}) {
                const QColor seen = pixel(image, element, x, element->height() / 2);
                // Red and green alone pick the sample closest to the accent; the checks afterwards
                // compare all three channels.
                const auto distance = [&](const QColor& c) { return std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()); };
                // An unset colour is invalid, so the first sample is always taken. Choosing the
                // one nearest the accent is also the strict choice for the checks without a ring:
                // even that sample has to look like the background.
                if (!best.isValid() || distance(seen) < distance(best)) best = seen;
            }
            return best;
        };
        // Gives a starting picture without a ring, and takes the focus away from the element
        // before its turn.
        gallery->forceActiveFocus(Qt::OtherFocusReason);
        QColor seen = outside();
        EXPECT_TRUE(near(seen, background)) << name << " without focus: " << describe(seen);
        element->forceActiveFocus(Qt::TabFocusReason);
        seen = outside();
        EXPECT_TRUE(near(seen, accent)) << name << " with keyboard focus: " << describe(seen);
        // The focus has to leave first, or the click would land on an element that already holds a
        // keyboard focus.
        gallery->forceActiveFocus(Qt::OtherFocusReason);
        QTest::mouseClick(&window, Qt::LeftButton, {}, scenePoint(element, element->width() / 2, element->height() / 2));
        // Without this, a missing ring could simply mean that the click did not focus the element.
        ASSERT_TRUE(element->hasActiveFocus()) << name;
        QTest::mouseMove(&window, QPoint(1270, 10)); // off the element, so no hover colour
        seen = outside();
        EXPECT_TRUE(near(seen, background)) << name << " focused by a click: " << describe(seen);
    }
}

// The fallback box inside a focused logo tile keeps to the tile's rounded
// corners instead of painting square ones over them.
TEST_F(GalleryScreenTest, TheLogoTileFallbackKeepsTheRoundedCorners)
{
    QQuickItem* tile = item("logoTileFocused");
    tile->forceActiveFocus(Qt::TabFocusReason);
    const QColor background = ThemeColors::dark().background;
    const QImage image = grab();
    // The points lie 1.5 pixels in from the two upper corners, inside the tile's rectangle but
    // outside its rounded outline. A square box painted there would cover the background colour.
    for (const QPointF corner : {QPointF(1.5, 1.5), QPointF(tile->width() - 1.5, 1.5)}) {
        const QColor seen = pixel(image, tile, corner.x(), corner.y());
        EXPECT_TRUE(near(seen, background)) << "corner " << corner.x() << "," << corner.y() << ": " << describe(seen);
    }
}

TEST_F(GalleryScreenTest, TooltipsTakeTheThemesLook)
{
    QQuickItem* toggle = item("toggleOff");
    QTest::mouseMove(&window, scenePoint(toggle, 24, 24));
    // Waiting for the hover first shows whether a failure comes from the mouse move or from the
    // tooltip.
    ASSERT_TRUE(waitUntil([&] { return toggle->property("hovered").toBool(); }));
    QObject* tip = toggle->findChild<QObject*>(QStringLiteral("toggleTooltip"));
    ASSERT_NE(tip, nullptr) << "the toggle's tooltip is the program's own";
    ASSERT_TRUE(waitUntil([&] { return tip->property("opened").toBool(); }));
    // The popup's parts are read as properties by name. A wrong name or type gives null, which the
    // check below stops on.
    const auto* background = tip->property("background").value<QQuickItem*>();
    const auto* text = tip->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(background && text);
    EXPECT_EQ(background->property("color").value<QColor>(), ColorScheme::darkScheme().surfaceBright);
    EXPECT_EQ(text->property("color").value<QColor>(), ThemeColors::dark().textPrimary);
    EXPECT_EQ(text->property("font").value<QFont>().family(), AppTheme::kFontFamily);
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Watch later"));
}

TEST_F(GalleryScreenTest, TheSnackBarsTextAndActionAreReadable)
{
    QObject* snacks = gallery->findChild<QObject*>(QStringLiteral("gallerySnacks"));
    ASSERT_NE(snacks, nullptr);
    const auto check = [&](const char* state, double least) {
        // The bar and its texts are looked up anew at each call, because the second call comes
        // after another snack with other colours has been shown.
        const QColor bar = item("snackBar")->property("color").value<QColor>();
        for (const char* name : {"snackText", "snackActionText"}) {
            const QColor text = item(name)->property("color").value<QColor>();
            EXPECT_GE(testing::contrastRatio(bar, text), least) << state << " " << name << ": " << describe(text) << " on " << describe(bar);
        }
    };
    // The gallery already shows a snack with an action when it loads, so the theme's own colours
    // can be measured before another one replaces it.
    check("theme colours", 4.5);
    // No text colour reaches 4.5 on the error red; white comes closest.
    QMetaObject::invokeMethod(snacks, "showSnackMessage", Q_ARG(QVariant, QStringLiteral("Refresh failed")), Q_ARG(QVariant, 8000),
        Q_ARG(QVariant, StatusColors::dark().danger), Q_ARG(QVariant, QStringLiteral("Retry")), Q_ARG(QVariant, QVariant()));
    check("error colour", 4.2);
}

} // namespace
} // namespace tavelin
