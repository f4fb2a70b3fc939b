/*
 * Drives the category visibility page in a real window with the mouse and the keyboard. SetUp()
 * registers the services in the process-wide locator, seeds the categories and the routes, and
 * leaves the engine empty; openPage() then loads the window, shows the home stub and pushes the
 * page on top. Tests look items up by object name and poll with waitUntil(), since loading,
 * transitions and saving finish later than the call that starts them. The outcome is checked in
 * three places: on the screen, in the holder's state and in the calls recorded by the table.
 */
#include "app/browse/categories/category_visibility_page_controller.h"
#include "app/catalog/lists/category_visibility_controller.h"
#include "app/core/service_locator.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_marker_service.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/storage/stored_record.h"
#include "platform/system/key_value_preferences.h"
#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"
#include "tests/support/stand_in_route.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;
using testing::waitUntil;

QUrl testQml(const char* name)
{
    // Resolved from this source file's own path as given to the compiler, so the source tree has
    // to be in place when the test runs.
    return QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("qml/") + QString::fromLatin1(name)));
}

// Items made by views (list delegates, headers) hang only in the visual tree.
void collectItems(QQuickItem* root, QList<QQuickItem*>& out)
{
    // Accepting null here lets find() be called while no page is open; it then finds nothing.
    if (!root) return;
    // A parent goes in before its children, so findItem() returns the outermost of several items
    // with one name.
    out.append(root);
    for (QQuickItem* child : root->childItems()) collectItems(child, out);
}

QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> items;
    collectItems(root, items);
    for (QQuickItem* item : items) {
        if (item->objectName() == name) return item;
    }
    return nullptr;
}

QList<MediaCategory> categories(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    QList<MediaCategory> list;
    // Read as UTF-8 because some names hold letters outside ASCII, such as "Türkçe Filmler".
    for (const auto& [id, name] : entries) list.append(MediaCategory{QString::fromUtf8(id), QString::fromUtf8(name)});
    return list;
}

// The page over the real holder, its use cases and repositories, with the
// service's tables in memory, in a window with the app's navigator.
class CategoryVisibilityScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceLocator& locator = ServiceLocator::instance();
        // The locator lives as long as the process, so whatever an earlier test left is dropped
        // before anything is registered.
        locator.reset();
        locator.registerLazySingleton<PageMarkerService>([] { return std::make_shared<PageMarkerService>(); });
        locator.registerSingleton<AppLogger>(world.logger);
        locator.registerSingleton<AppLifecycleObserver>(lifecycle);
        locator.registerSingleton<DialogService>(dialogs);
        locator.registerSingleton<NavigationService>(navigation);
        registerRecordReader<ThemePrefs>(locator);
        auto model = std::make_shared<ThemeVariantModel>(std::make_shared<ThemePrefsStore>(world.logger, boxes.opener));
        locator.registerSingleton<AppTheme>(std::make_shared<AppTheme>(model));
        // The tests compare English texts, so the locale is set rather than taken from the
        // machine.
        translator->initialize(QStringLiteral("en_US"));
        locator.registerSingleton<Translator>(translator);

        // The tests count on these numbers: eight movie categories, two series categories and none
        // for live, which is what brings up the empty text.
        cached->lists = CachedCategories{
            categories({{"11", "Action"}, {"12", "Comedy"}, {"13", "Documentaries"}, {"14", "Drama"}, {"15", "Family & Kids"}, {"16", "Horror"},
                {"17", "Türkçe Filmler"}, {"18", "Adults only"}}),
            categories({{"21", "Crime series"}, {"22", "Sitcoms"}}), {}};
        // Hides category 18 before the page loads, which is why "Adults only" starts out hidden.
        // The record of this save is wiped right after, so that calls holds just what the page
        // causes.
        runTask(world.visibilityTable->save(QStringLiteral("acc-1"), QStringLiteral("18"), StreamType::movie, false));
        world.visibilityTable->calls.clear();
        holder = std::make_shared<CategoryVisibilityController>(world.useCase<LoadCategoryVisibilityUseCase>(world.visibility),
            world.useCase<SaveCategoryVisibilityUseCase>(world.visibility), world.getSelectedAccount, cached, world.logger, analytics);
        // The page gets the very holder the fixture keeps, so a test can read the state that a
        // click has changed.
        locator.registerSingleton<CategoryVisibilityController>(holder);

        navigation->registerRoutes({testing::standInRoute(QStringLiteral("home"), testQml("ListsStubPage.qml")), categoryVisibilityRoute()});
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Connected before anything is loaded, so that errors from loading the window are
        // collected too; the tests print them when the page does not open.
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    }
    void TearDown() override
    {
        engine.clearComponentCache();
        // Drops the locator's shares while the fixture's members are still alive, so no service
        // passes to the next test.
        ServiceLocator::instance().reset();
    }

    // Opens the window on "home" and pushes the page; the page once loaded.
    QQuickItem* openPage()
    {
        engine.load(testQml("ListsTestWindow.qml"));
        // A window that fails to load gives null here, and the caller's ASSERT then prints the
        // collected warnings.
        if (engine.rootObjects().isEmpty()) return nullptr;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        // Simulated clicks need a window that is on screen with its final geometry.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        // Best effort: the offscreen platform may never report the window active.
        (void)QTest::qWaitForWindowActive(window);
        // The home page goes first so that going back has a place to land: the tests expect a
        // depth of 1 after leaving the page.
        navigation->pushRoute(QStringLiteral("home"));
        if (!waitUntil([&] { return currentPage() && currentPage()->objectName() == QStringLiteral("page-home"); })) return nullptr;
        return pushPage();
    }
    QQuickItem* pushPage()
    {
        navigation->pushRoute(CategoryVisibilityPageController::kRoute);
        // A page that does not become current in time gives null instead of hanging the test.
        if (!waitUntil([&] { return currentPage() && currentPage()->objectName() == QStringLiteral("categoryVisibilityPage"); })) return nullptr;
        // The navigator takes no clicks while its transition runs.
        if (!waitUntil([&] { return !window->findChild<QQuickItem*>(QStringLiteral("navigator"))->property("busy").toBool(); })) return nullptr;
        return currentPage();
    }
    QQuickItem* currentPage() const
    {
        // Null before the window is loaded, and find() and status() rely on that to give an empty
        // answer early on.
        auto* navigator = window ? window->findChild<QQuickItem*>(QStringLiteral("navigator")) : nullptr;
        return navigator ? navigator->property("currentItem").value<QQuickItem*>() : nullptr;
    }
    QQuickItem* find(const QString& name) const { return findItem(currentPage(), name); }
    QStringList rowNames() const
    {
        QStringList names;
        auto* list = find(QStringLiteral("categoryList"));
        if (!list) return names;
        QList<QQuickItem*> rows;
        collectItems(list, rows);
        // Keeps rows that are shown: a view may hold on to delegates it no longer displays, such
        // as those of the section just left.
        rows.removeIf([](QQuickItem* item) { return !item->objectName().startsWith(u"categoryRow-") || !item->isVisible(); });
        // The order of a view's child items need not be the order on screen, so rows are sorted by
        // their height in the scene, top first.
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y(); });
        // A checked switch means a visible category. Category 18, whose switch is off, reads
        // "Adults only (hidden)".
        for (QQuickItem* row : rows) names.append(row->property("title").toString() + (row->property("checked").toBool() ? "" : " (hidden)"));
        return names;
    }
    void click(QQuickItem* item)
    {
        // Ends this helper alone, not the calling test, though the test is still marked as failed.
        ASSERT_NE(item, nullptr);
        // Aims at the item's centre, mapped to scene coordinates, which are the window coordinates
        // that mouseClick expects.
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Empty while no page is current, so a wait for "loaded" just goes on polling.
    QString status() const { return currentPage() ? currentPage()->property("status").toString() : QString(); }

    testing::UserListWorld world;
    testing::BoxTestEnvironment boxes;
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    std::shared_ptr<testing::ManualScheduler> scheduler = std::make_shared<testing::ManualScheduler>(clock);
    std::shared_ptr<AppLifecycleObserver> lifecycle = std::make_shared<AppLifecycleObserver>(true);
    std::shared_ptr<DialogService> dialogs = std::make_shared<DialogService>(nullptr);
    // Has to come after the logger's world, the lifecycle, the clock and the scheduler, which its
    // initializer reads.
    std::shared_ptr<NavigationService> navigation = std::make_shared<NavigationService>(world.logger, lifecycle, clock, scheduler);
    std::shared_ptr<Translator> translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
    std::shared_ptr<testing::FakeCachedCategories> cached = std::make_shared<testing::FakeCachedCategories>();
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    std::shared_ptr<CategoryVisibilityController> holder;
    // Declared after the services, so it is destroyed before them and its QML objects never
    // outlive what they use.
    QQmlApplicationEngine engine;
    // Not owned: the window is a root object of the engine and goes with it.
    QQuickWindow* window = nullptr;
    QStringList warnings;
};

TEST_F(CategoryVisibilityScreenTest, ShowsTheMovieSectionWithItsSwitchesAndTakesTheFocus)
{
    ASSERT_NE(openPage(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return status() == QStringLiteral("loaded"); }));
    EXPECT_EQ(find(QStringLiteral("pageTitle"))->property("text").toString(), QStringLiteral("Manage categories"));
    EXPECT_EQ(find(QStringLiteral("cardTitle"))->property("text").toString(), QStringLiteral("CATEGORY VISIBILITY"));
    EXPECT_TRUE(find(QStringLiteral("chip-movie"))->property("selected").toBool());
    EXPECT_FALSE(find(QStringLiteral("chip-series"))->property("selected").toBool());
    // Polled even after "loaded", since the view creates its rows some time after the state
    // arrives.
    ASSERT_TRUE(waitUntil([&] { return rowNames().size() == 8; })) << rowNames().join(u'|').toStdString();
    EXPECT_EQ(rowNames().first(), QStringLiteral("Action"));
    EXPECT_EQ(rowNames().last(), QStringLiteral("Adults only (hidden)"));
    bool focusInPage = false;
    // Climbs from the focused item through its parents, so focus on a row or button inside the
    // page counts as well. With no focused item the loop does not run and the check fails.
    for (QQuickItem* item = window->activeFocusItem(); item; item = item->parentItem()) focusInPage = focusInPage || item == currentPage();
    EXPECT_TRUE(focusInPage) << "the page takes the keyboard focus when shown";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

    // The pictures are taken on request alone. The locale goes to German for the second one and
    // back again.
    if (testing::screenshotsWanted()) {
        EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("category-visibility"), QStringLiteral("movies")).isEmpty());
        translator->setLocale(QStringLiteral("de_DE"));
        EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("category-visibility"), QStringLiteral("movies"), QStringLiteral("de-DE")).isEmpty());
        translator->setLocale(QStringLiteral("en_US"));
    }
}

TEST_F(CategoryVisibilityScreenTest, ASwitchHidesTheCategoryAndAChipChangesTheSection)
{
    ASSERT_NE(openPage(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return rowNames().size() == 8; }));

    // Category 16 starts visible, so one click hides it. The test follows this through the table's
    // call, the holder's state and the row's text.
    click(find(QStringLiteral("categoryRow-16")));
    ASSERT_TRUE(waitUntil([&] { return world.visibilityTable->calls.contains(QStringLiteral("save movie:16=hidden")); }));
    EXPECT_FALSE(holder->state().isVisible(StreamType::movie, QStringLiteral("16")));
    ASSERT_TRUE(waitUntil([&] { return rowNames().contains(QStringLiteral("Horror (hidden)")); }));

    click(find(QStringLiteral("chip-series")));
    // Comparing the whole list also proves that the movie rows are gone, not just that the series
    // rows have come.
    ASSERT_TRUE(waitUntil([&] { return rowNames() == QStringList({QStringLiteral("Crime series"), QStringLiteral("Sitcoms")}); }))
        << rowNames().join(u'|').toStdString();
    EXPECT_TRUE(find(QStringLiteral("chip-series"))->property("selected").toBool());
    EXPECT_FALSE(find(QStringLiteral("emptyText"))->isVisible());

    // The row answers the keyboard too.
    QQuickItem* sitcoms = find(QStringLiteral("categoryRow-22"));
    // Focus is given with the tab reason, as if the user had tabbed to the row. Space must then
    // save just as a click does.
    sitcoms->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return world.visibilityTable->calls.contains(QStringLiteral("save series:22=hidden")); }));

    click(find(QStringLiteral("chip-live")));
    // Looked up on each poll and checked for null, as the item may not be there yet when the
    // section changes.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("emptyText")) && find(QStringLiteral("emptyText"))->isVisible(); }));
    EXPECT_EQ(find(QStringLiteral("emptyText"))->property("text").toString(), translator->t(QStringLiteral("category_visibility_empty")));
    EXPECT_TRUE(rowNames().isEmpty());
    if (testing::screenshotsWanted()) {
        EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("category-visibility"), QStringLiteral("empty")).isEmpty());
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(CategoryVisibilityScreenTest, EscapeGoesBackAsTheBackButtonDoes)
{
    ASSERT_NE(openPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return rowNames().size() == 8; }));
    // The key goes to a focused row, not to the page, so this also shows that Escape reaches the
    // page from inside the list.
    find(QStringLiteral("categoryRow-12"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("home"); }));
    // A depth of 1 shows that the page was popped; a second home pushed on top would give the same
    // top route but a greater depth.
    EXPECT_EQ(navigation->depth(), 1);

    // The navigation service runs on the manual clock, where no time passes by itself, so the test
    // moves it on by 1000 ms before pushing the same page again.
    scheduler->advance(Milliseconds(1000));
    ASSERT_NE(pushPage(), nullptr);
    click(find(QStringLiteral("backButton")));
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("home"); }));
    EXPECT_EQ(navigation->depth(), 1);
}

TEST_F(CategoryVisibilityScreenTest, WithoutASelectedAccountTheMessageIsShown)
{
    // Done before the page opens, so that its first load already finds no account.
    world.accounts->selectNone();
    ASSERT_NE(openPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return status() == QStringLiteral("error"); }));
    QQuickItem* error = find(QStringLiteral("errorText"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("text").toString(), QStringLiteral("No source selected"));
    // With nothing to manage, the section chips must be hidden along with the list.
    EXPECT_FALSE(find(QStringLiteral("typeChips"))->isVisible());
    if (testing::screenshotsWanted()) {
        EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("category-visibility"), QStringLiteral("no-source")).isEmpty());
    }
}

} // namespace
} // namespace tavelin
