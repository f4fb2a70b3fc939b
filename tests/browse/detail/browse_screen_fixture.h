/*
 * Shows browse pages in a real Qt Quick window with the app's services registered in the
 * process-wide ServiceLocator. A test first calls openWindow, which loads the test window and
 * pushes the home route, and then push, which returns when the expected page is current and the
 * navigator is idle. The derived fixture must register its routes between SetUp and openWindow,
 * because none are registered here. Item lookups and clicks work on whichever page is current at
 * that moment, so item pointers have to be fetched again after navigating. QML warnings gather in
 * one list that tests print and assert on.
 */
#pragma once

#include "app/core/service_locator.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_lifecycle_host.h"
#include "app/kit/pages/page_marker_service.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/storage/stored_record.h"
#include "platform/system/key_value_preferences.h"
#include "tests/browse/browse_fixtures.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/quick_items.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"
#include "tests/support/stand_in_route.h"

#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin::testing {

// The browse pages in a window with the app's navigator, over the real
// user-list holders with their tables in memory, on manual navigation time.
class BrowseScreenFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceLocator& locator = ServiceLocator::instance();
        locator.reset();
        locator.registerLazySingleton<PageMarkerService>([] { return std::make_shared<PageMarkerService>(); });
        locator.registerSingleton<AppLogger>(lists.world.logger);
        locator.registerSingleton<AppLifecycleObserver>(lifecycle);
        locator.registerSingleton<DialogService>(dialogs);
        locator.registerSingleton<NavigationService>(navigation);
        registerRecordReader<ThemePrefs>(locator);
        auto model = std::make_shared<ThemeVariantModel>(std::make_shared<ThemePrefsStore>(lists.world.logger, boxes.opener));
        locator.registerSingleton<AppTheme>(std::make_shared<AppTheme>(model));
        // A fixed locale keeps the English texts that tests compare independent of the language of
        // the machine.
        translator->initialize(QStringLiteral("en_US"));
        locator.registerSingleton<Translator>(translator);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Connected before any document is loaded, so errors from loading the window are caught
        // too. They are only collected here; a test that cares asserts that the list is empty.
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    }
    void TearDown() override
    {
        engine.clearComponentCache();
        // The fixture's members hold their own references to the services, so this takes them out
        // of the locator without ending those the fixture still owns.
        ServiceLocator::instance().reset();
    }

    static QUrl testQml(const char* name)
    {
        // __FILE__ names this header, so the documents come from the qml directory beside it, also
        // for fixtures derived elsewhere. The source tree must therefore be present where the
        // tests run.
        return QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("qml/") + QString::fromLatin1(name)));
    }
    // A page without behaviour standing for the routes around the one under test.
    static RouteEntry stubRoute(const QString& name) { return standInRoute(name, testQml("BrowseStubPage.qml")); }

    // Opens the window of the given size on "home".
    bool openWindow(int width = 1280, int height = 820)
    {
        engine.load(testQml("BrowseTestWindow.qml"));
        // A document that fails to load leaves no root object; the reason is then found in
        // warnings.
        if (engine.rootObjects().isEmpty()) return false;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        window->resize(width, height);
        if (!QTest::qWaitForWindowExposed(window)) return false;
        window->requestActivate();
        // Best effort: the offscreen platform may never report the window active.
        (void)QTest::qWaitForWindowActive(window);
        navigation->pushRoute(QStringLiteral("home"));
        return waitUntil([&] { return currentPage() && currentPage()->objectName() == QStringLiteral("page-home"); });
    }
    // Pushes the route and waits until its page is shown and settled.
    QQuickItem* push(const QString& route, const QVariant& arguments, const QString& pageName)
    {
        // The route name and the page's objectName differ: "content-detail" shows a page named
        // "contentDetailPage". Null means that one of the two waits gave up, so callers assert on
        // the result.
        navigation->pushRoute(route, arguments);
        if (!waitUntil([&] { return currentPage() && currentPage()->objectName() == pageName; })) return nullptr;
        // The navigator takes no clicks while its transition runs.
        if (!waitUntil([&] { return !window->findChild<QQuickItem*>(QStringLiteral("navigator"))->property("busy").toBool(); })) return nullptr;
        return currentPage();
    }
    QQuickItem* currentPage() const { return currentPageOf(window); }
    QQuickItem* find(const QString& name) const { return findItem(currentPage(), name); }
    // A missing item and a hidden one both give false, and an item inside a hidden parent counts
    // as hidden. Where the difference matters, compare find with nullptr.
    bool shown(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        // A failed assertion here leaves only this function; the calling test carries on without
        // the click.
        ASSERT_NE(item, nullptr);
        // The event goes to the item's centre in window coordinates, so the item has to be
        // scrolled into the window before it is clicked.
        QTest::mouseClick(window, button, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void keep(const QString& page, const QString& state)
    {
        if (screenshotsWanted()) EXPECT_FALSE(keepScreenshot(window, page, state).isEmpty());
    }

    // A poster drawn for the test: a diagonal gradient with the title on it.
    QString poster(const QString& name, const QColor& from, const QColor& to, QSize size = QSize(600, 900))
    {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        // An eighth of the shorter side: 75 px for the default 600 by 900, 90 px for a 1280 by 720
        // backdrop.
        font.setPixelSize(std::min(size.width(), size.height()) / 8);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(image.rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, name);
        painter.end();
        // The name is both the text and the file name, so a second poster of the same name
        // replaces the first.
        const QString path = images.filePath(name + QStringLiteral(".png"));
        image.save(path);
        return QUrl::fromLocalFile(path).toString();
    }

    // Declaration order matters. The initializer of navigation reads lists, lifecycle, clock and
    // scheduler, so these come before it. Destruction runs backwards, so engine and its QML
    // objects go before the services and the image directory they use.
    BrowserSources lists;
    BoxTestEnvironment boxes;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
    std::shared_ptr<AppLifecycleObserver> lifecycle = std::make_shared<AppLifecycleObserver>(true);
    std::shared_ptr<DialogService> dialogs = std::make_shared<DialogService>(nullptr);
    std::shared_ptr<NavigationService> navigation = std::make_shared<NavigationService>(lists.world.logger, lifecycle, clock, scheduler);
    std::shared_ptr<Translator> translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
    QTemporaryDir images;
    QQmlApplicationEngine engine;
    // Owned by engine as its root object; null until openWindow has loaded the document.
    QQuickWindow* window = nullptr;
    QStringList warnings;
};

} // namespace tavelin::testing
