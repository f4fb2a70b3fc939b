/*
 * Drives the QML shell with synthesized keys and clicks, then reads back object names, properties
 * and the hook journal to see what the user would see. The shared set-up registers the theme and
 * the translator in the service locator before any QML is created, so components find them there.
 * A test then either loads the full window through openWindow or creates one page on the same
 * engine and puts it into a bare window. Engine warnings gather in a list that some tests require
 * to be empty. Changes that arrive through the event loop are polled with waitUntil; the rest are
 * checked at once.
 */
#include "app/core/detached_task.h"
#include "app/shell/localization/translator.h"
#include "app/shell/theme/app_theme.h"
#include "app/shell/theme/theme_variant_model.h"
#include "app/storage/stored_record.h"
#include "platform/system/key_value_preferences.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"
#include "tests/support/source_path.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::BoxTestEnvironment;
using testing::waitUntil;

// Resolved from __FILE__, so the QML pages are read from the source tree and have to be there when
// the tests run.
QUrl testQml(const char* name)
{
    return QUrl::fromLocalFile(testing::sourceFolderOf(__FILE__).filePath(QStringLiteral("qml/") + QString::fromLatin1(name)));
}

// The QML module over a container with the shell's services, a window with
// the navigator, the snack host and the dialog host.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceLocator& locator = ServiceLocator::instance();
        registerRecordReader<ThemePrefs>(locator);
        auto model = std::make_shared<ThemeVariantModel>(std::make_shared<ThemePrefsStore>(shell.logger, boxes.opener));
        locator.registerSingleton<AppTheme>(std::make_shared<AppTheme>(model));
        // The preferences live in memory, so a locale switched by one test leaves nothing behind
        // for the next one.
        auto translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
        // Pins the starting language, so that expected texts such as "Dark" do not depend on the
        // machine's locale.
        translator->initialize(QStringLiteral("en_US"));
        locator.registerSingleton<Translator>(translator);
        // All three routes show the same page file; tests tell them apart by the page's object
        // name, "page-first" for the route "first".
        shell.navigation->registerRoutes({route("first"), route("second"), route("third")});
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    }

    // Keeps whatever the shell fixture puts into a route entry and swaps only the page for one
    // that exists among the test files.
    RouteEntry route(const char* name)
    {
        RouteEntry entry = shell.route(QString::fromLatin1(name));
        entry.page = testQml("TestPage.qml");
        return entry;
    }

    // Returns null when the QML fails to load, so callers assert on the result before using it.
    // The engine owns the window: it lives as long as the fixture's engine and must not be deleted
    // by a test.
    QQuickWindow* openWindow()
    {
        engine.load(testQml("TestWindow.qml"));
        // load() returns nothing, so an empty list of root objects is the sign that it failed.
        if (engine.rootObjects().isEmpty()) return nullptr;
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        // Best effort: the offscreen platform may never report the window active.
        (void)QTest::qWaitForWindowActive(window);
        return window;
    }

    // Looks the page up afresh on each call, because the navigator's current item changes with
    // every route change. Waiting code must call it inside the polled lambda rather than keep the
    // pointer.
    QQuickItem* currentPage(QQuickWindow* window)
    {
        auto* navigator = window->findChild<QQuickItem*>(QStringLiteral("navigator"));
        return navigator ? navigator->property("currentItem").value<QQuickItem*>() : nullptr;
    }

    testing::ShellFixture shell;
    BoxTestEnvironment boxes;
    // Declared after the shell and the boxes, so it is destroyed before them and the QML objects
    // go while those two still exist.
    QQmlApplicationEngine engine;
    QStringList warnings;
};

// The journal reads as follows: first starts; second starts and first stops; third starts, then
// stops on Escape. Uncovering second adds no entry, and it is the one route left, since first was
// replaced and third popped.
TEST_F(ScreenTest, PagesPushedByNameShowReplaceAndPopWithHooksOnceEach)
{
    QQuickWindow* window = openWindow();
    ASSERT_NE(window, nullptr) << warnings.join('\n').toStdString();

    shell.navigation->pushRoute(QStringLiteral("first"));
    // The null check covers the time before a first page exists. The later waits leave it out and
    // rely on some page staying current.
    ASSERT_TRUE(waitUntil([&] { return currentPage(window) && currentPage(window)->objectName() == QStringLiteral("page-first"); }));
    EXPECT_EQ(*shell.journal, QStringList({"onStart"}));

    shell.navigation->replaceRoute(QStringLiteral("second"));
    ASSERT_TRUE(waitUntil([&] { return currentPage(window)->objectName() == QStringLiteral("page-second"); }));
    shell.navigation->pushRoute(QStringLiteral("third"));
    ASSERT_TRUE(waitUntil([&] { return currentPage(window)->objectName() == QStringLiteral("page-third"); }));
    // The key goes to the window instead of calling the navigation service, so the keyboard path
    // to a pop is covered too.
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
    // An untyped QML function takes QVariant parameters, so each argument is wrapped in one. All
    // five are passed because a call with fewer would not match the method's signature.
    QMetaObject::invokeMethod(snacks, "showSnackMessage", Q_ARG(QVariant, QStringLiteral("first message")), Q_ARG(QVariant, 4000),
        Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
    EXPECT_EQ(snacks->property("currentText").toString(), QStringLiteral("first message"));
    // The duration is an empty QVariant here, which makes the host fall back to its own default,
    // checked below as 4000 ms.
    QMetaObject::invokeMethod(snacks, "showSnackMessage", Q_ARG(QVariant, QStringLiteral("second message")), Q_ARG(QVariant, QVariant()),
        Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
    EXPECT_EQ(snacks->property("currentText").toString(), QStringLiteral("second message"));
    EXPECT_EQ(snacks->property("current").value<QJSValue>().property("durationMs").toInt(), 4000) << "4 s by default";
    // Counts the text items in the window itself: exactly one means that the second snack took the
    // place of the first rather than being stacked on it.
    const auto texts = window->findChildren<QQuickItem*>(QStringLiteral("snackText"));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first()->property("text").toString(), QStringLiteral("second message"));
}

// Puts a page of surfaces into a bare window, without navigator or hosts, to test focus and
// activation on their own.
class SurfaceTest : public ScreenTest {
protected:
    void SetUp() override
    {
        // Has to come first: it registers the services and the import path before the component
        // below is created.
        ScreenTest::SetUp();
        window.resize(400, 200);
        QQmlComponent component(&engine, testQml("SurfacesPage.qml"));
        // create() hands ownership to the caller, and setParentItem below sets just the visual
        // parent, so root stays responsible for deleting the page.
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        root->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.requestActivate();
        // Best effort: the offscreen platform may never report the window active.
        (void)QTest::qWaitForWindowActive(&window);
        first = root->findChild<QQuickItem*>(QStringLiteral("first"));
        second = root->findChild<QQuickItem*>(QStringLiteral("second"));
        inert = root->findChild<QQuickItem*>(QStringLiteral("inert"));
    }
    // Deletes the page while its window and the engine still exist.
    void TearDown() override { root.reset(); }
    // Scene coordinates match the window coordinates that mouseClick expects. An unscaled item of
    // 100 by 40 at (20, 30) gives (70, 50).
    QPoint centre(QQuickItem* item) const { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    // These three point into the tree owned by root and are invalid once TearDown has run.
    QQuickItem* first = nullptr;
    QQuickItem* second = nullptr;
    QQuickItem* inert = nullptr;
};

// keyClick sends a press and a release. Return and Space must therefore give a count of 2;
// reacting to both halves would give 4.
TEST_F(SurfaceTest, EnterAndSpaceActivateAFocusedSurfaceOncePerPress)
{
    first->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(root->property("firstCount").toInt(), 2);
    inert->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(inert));
    EXPECT_EQ(root->property("firstCount").toInt(), 2) << "a surface without an action does nothing";
    EXPECT_TRUE(inert->property("highlighted").toBool()) << "but it still lights up";
}

// A click gives the surface active focus without the keyboard mark, while Tab moves focus on and
// shows it. The test relies on second following first in the tab order.
TEST_F(SurfaceTest, KeyboardHighlightAfterTabNotAfterAClick)
{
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
    // The outer optional tells whether the dialog has finished, the inner one whether it returned
    // a value. A dismissed dialog is thus an outer value holding an empty inner one.
    std::optional<std::optional<QVariant>> result;
    // The coroutine reaches its captures through this lambda object, so the lambda is a named
    // local that outlives each run. It is started detached, since awaiting it would block the test
    // before it could click.
    auto show = [&]() -> QCoro::Task<> { result = co_await shell.dialogs->showTintedDialog(testQml("TestDialog.qml")); };
    startDetached(show());
    QQuickItem* host = window->findChild<QQuickItem*>(QStringLiteral("dialogs"));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(waitUntil([&] { return host->property("openCount").toInt() == 1; })) << host->property("openCount").toInt();
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QQuickItem*>(QStringLiteral("testDialog")) != nullptr; }));
    // A point near the window's corner lies outside the dialog and so lands on the barrier.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());

    // Without this reset the next wait would succeed at once on the previous answer.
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
    // A width above zero shows that the button has been laid out; before that, the computed centre
    // could miss it.
    ASSERT_TRUE(waitUntil([&] { return (ok = window->findChild<QQuickItem*>(QStringLiteral("okButton"))) != nullptr && ok->width() > 0; }));
    QTest::mouseClick(window, Qt::LeftButton, {}, ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->value_or(QVariant()).toString(), QStringLiteral("ok"));
}

TEST_F(ScreenTest, VisibleTextsFollowALanguageSwitch)
{
    QQmlComponent component(&engine);
    // The binding calls Tr.t, so a locale switch has to re-evaluate it on the existing item, and
    // the new text is expected without any wait. A key with no translation comes back as itself in
    // all three languages.
    component.setData(R"(import QtQuick
import Tavelin
Text { text: Tr.t("theme_variant_dark") + " / " + Tr.t("no_such_key") })", QUrl());
    std::unique_ptr<QObject> text(component.create());
    ASSERT_TRUE(text) << component.errorString().toStdString();
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Dark / no_such_key"));
    ServiceLocator::instance().get<Translator>()->setLocale(QStringLiteral("fr_FR"));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Sombre / no_such_key"));
    ServiceLocator::instance().get<Translator>()->setLocale(QStringLiteral("tr_TR"));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Koyu / no_such_key"));
}

TEST_F(ScreenTest, LoadingButtonArtworkFallbackAndCentredPanel)
{
    QQuickWindow window;
    window.resize(600, 400);
    QQmlComponent component(&engine, testQml("ElementsPage.qml"));
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(page) << component.errorString().toStdString();
    page->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QQuickItem* button = page->findChild<QQuickItem*>(QStringLiteral("loadingButton"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_EQ(page->property("loadingClicks").toInt(), 0);

    QQuickItem* artwork = page->findChild<QQuickItem*>(QStringLiteral("brokenTwice"));
    ASSERT_TRUE(waitUntil([&] { return artwork->property("showingFallback").toBool(); }))
        << "a second address equal to the failed one goes straight to the fallback";

    QQuickItem* panel = page->findChild<QQuickItem*>(QStringLiteral("panel"));
    QQuickItem* column = page->findChild<QQuickItem*>(QStringLiteral("panelColumn"));
    // With 24 of space on each side of 400, 352 remain. A column 200 high then starts at 24 + (352
    // - 200) / 2 = 100, and the content height equals the panel's 400, so nothing scrolls.
    EXPECT_DOUBLE_EQ(column->width(), 400 - 48) << "narrower than the maximum width: the available width";
    EXPECT_DOUBLE_EQ(column->y(), 24 + (400 - 48 - 200) / 2.0) << "short content sits in the middle";
    EXPECT_DOUBLE_EQ(panel->property("contentHeight").toDouble(), 400);
    // Now 102 remain for a column of 200. Centring would give a negative offset, so the column
    // stays at 24 and the content grows to 248, beyond the panel's 150.
    page->setProperty("panelHeight", 150);
    EXPECT_DOUBLE_EQ(column->y(), 24);
    EXPECT_DOUBLE_EQ(panel->property("contentHeight").toDouble(), 200 + 48) << "long content scrolls";
}

TEST_F(ScreenTest, TheGalleryShowsEveryElementInTheDarkTheme)
{
    QQuickWindow window;
    window.resize(1280, 820);
    QQmlComponent component(&engine, testQml("GalleryPage.qml"));
    std::unique_ptr<QQuickItem> gallery(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(gallery) << component.errorString().toStdString();
    gallery->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

    // A missing item is recorded as a failure and yields an empty size, so the remaining checks
    // still run.
    const auto sizeOf = [&](const char* name) {
        auto* item = gallery->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item ? QSizeF(item->width(), item->height()) : QSizeF();
    };
    EXPECT_EQ(sizeOf("toggleOn"), QSizeF(48, 48));
    EXPECT_NEAR(sizeOf("skeletonGrid").width(), 420 - 48, 0.5);
    // A Repeater is itself a child item of its parent, hence one more than the number of blocks.
    EXPECT_EQ(gallery->findChild<QQuickItem*>(QStringLiteral("skeletonGrid"))->childItems().size(), 19) << "18 blocks and the repeater";
    EXPECT_TRUE(gallery->findChild<QQuickItem*>(QStringLiteral("artworkFallback"))->isVisible());
    // The subtitle is searched for inside emptyPlain, so an item of the same name elsewhere in the
    // gallery cannot be picked up.
    EXPECT_FALSE(gallery->findChild<QQuickItem*>(QStringLiteral("emptyPlain"))->findChild<QQuickItem*>(QStringLiteral("emptySubtitle"))->isVisible());
    QQuickItem* loading = gallery->findChild<QQuickItem*>(QStringLiteral("loadingButton"));
    EXPECT_FALSE(loading->isEnabled());
    EXPECT_TRUE(loading->findChild<QQuickItem*>(QStringLiteral("buttonSpinner"))->isVisible());
    // The test chooses no variant, so the dark background has to come from the model's own
    // starting state.
    EXPECT_EQ(gallery->property("color").value<QColor>(), ThemeColors::dark().background);

    // Pictures are kept on request only; an empty return value counts as a failed save.
    if (testing::screenshotsWanted()) {
        EXPECT_FALSE(testing::keepScreenshot(&window, QStringLiteral("gallery"), QStringLiteral("elements")).isEmpty());
    }
}

} // namespace
} // namespace tavelin
