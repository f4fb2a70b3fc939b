/*
 * Drives the home page in a window with synthetic mouse and key events and checks what appears:
 * which named items are visible, how wide they are, and which route ends up on top. A test scripts
 * the catalogue first, then opens the page, then polls for an item by object name before reading
 * it, since loading and layout finish on the event loop. The fixture's world, scene and engine are
 * shared by the helpers, and QML warnings gather in one list that explains failed openings and is
 * itself asserted empty in some tests. The compact tests reuse the same fixture at phone width.
 */
#include "app/browse/home/home_shell_model.h"
#include "tests/browse/home/home_scene.h"
#include "tests/support/qt_messages.h"
#include "tests/support/quick_items.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/screenshots.h"
#include "tests/support/stand_in_route.h"

#include <QDir>
#include <QFontMetricsF>
#include <QSet>
#include <QSignalSpy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::findItem;
using testing::waitUntil;

// Resolved from the path of this source file, so the QML is read from the source tree when the
// test runs: "HomeStubPage.qml" becomes the "qml" folder beside this file plus that name. The
// sources therefore have to be present at the path they were compiled from.
QUrl testQml(const char* name)
{
    return QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("qml/") + QString::fromLatin1(name)));
}

// The home route in a window with the app's navigator, over the real home
// controller and holders, with artwork served by a loopback server through
// the disk cache.
class HomeScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        navigation->registerRoutes({scene.home, testing::standInRoute(QStringLiteral("content-detail"), testQml("HomeStubPage.qml"))});
        // Connected before any test loads QML, so warnings raised while the window itself is
        // loading are collected too.
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    }
    void TearDown() override
    {
        scene.endDownloads();
        // The window is still null when a test ends before its page was opened.
        if (window) window->close();
        engine.clearComponentCache();
    }
    // The home page in a window of that size, once the shell is there.
    QQuickItem* openHome(QSize size = QSize(1280, 820))
    {
        // Gives null when the QML does not load or the desktop shell does not appear in time, so
        // callers assert on the result and print the collected warnings as the reason.
        engine.load(testQml("HomeTestWindow.qml"));
        if (engine.rootObjects().isEmpty()) return nullptr;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        window->resize(size);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // The keyboard tests need an active window, because active focus and key handling depend
        // on it. The result of the wait is dropped, so a platform that does not grant activation
        // does not fail here.
        window->requestActivate();
        (void)QTest::qWaitForWindowActive(window);
        navigation->pushRoute(QStringLiteral("home"));
        if (!waitUntil([&] { return find("desktopShell") != nullptr; })) return nullptr;
        return page();
    }
    QQuickItem* page() const { return testing::currentPageOf(window); }
    // Searches the current page afresh on each call. Shells and list rows can be destroyed and
    // rebuilt by a resize or a scroll, so looking an item up again is safer than keeping its
    // pointer.
    QQuickItem* find(const char* name) const { return findItem(page(), QString::fromLatin1(name)); }
    // A missing item counts as not shown, so expecting false passes both for a hidden item and for
    // one that does not exist. Visibility here is the effective one: a hidden parent hides the
    // item as well.
    bool shown(const char* name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // Needs the desktop shell to be present, because the lookup is dereferenced unchecked. At
    // compact widths there is none.
    QObject* shellModel() const { return find("desktopShell")->property("shell").value<QObject*>(); }
    int currentTab() const { return find("desktopShell")->property("currentTab").toInt(); }
    QQuickItem* searchInput() const { return find("searchInput"); }
    // Clicks the centre in window coordinates: an item of 100 by 40 at (20, 30) is hit at (70,
    // 50). The item must already be laid out and inside the window. The null assertion leaves only
    // this helper, so the calling test continues after it.
    void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Sends one key click per character to the window, which passes it to whatever has the focus.
    // Only Latin-1 characters survive the conversion.
    void type(const QString& text)
    {
        for (const QChar ch : text) QTest::keyClick(window, ch.toLatin1());
    }
    // Posters point at the scene's own picture server. The tests that count results rely on the
    // default of 60 films.
    void loadCatalogue(int movies = 60) { scene.answerWith(testing::generatedCatalogue(movies, scene.pictures.baseUrl())); }
    // Does nothing unless screenshots are wanted, so its extra wait costs ordinary runs no time
    // and no test may depend on that wait.
    void keep(const QString& state)
    {
        if (!testing::screenshotsWanted()) return;
        // Let the posters in view arrive.
        (void)waitUntil([&] { return false; }, std::chrono::milliseconds(600));
        EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("home"), state).isEmpty());
    }

    // The order of these members matters: the scene is built from the world, and the members after
    // it are taken from the scene. Destruction runs the other way, so the scene goes before the
    // world it uses.
    testing::ShellWorld world;
    testing::HomeScene scene{world, world.clock};
    std::shared_ptr<NavigationService> navigation = scene.navigation;
    std::shared_ptr<Translator> translator = scene.translator;
    QQmlApplicationEngine& engine = scene.engine;
    // Owned by the engine as its root object; the fixture only borrows it.
    QQuickWindow* window = nullptr;
    QStringList warnings;
};

TEST_F(HomeScreenTest, ShowsTheSkeletonThenTheGridWithFivePosterColumnsAt1280)
{
    world.cached->answerWith(CatalogSnapshot());
    loadCatalogue();
    // Set after loadCatalogue so that the empty snapshot is the last answer the cache was given.
    // With films in the cache the page could fill without the fetch and the skeleton might not be
    // seen.
    world.cached->answerWith(CatalogSnapshot());
    // Holding the fetch keeps the loading state on screen for as long as the checks need, instead
    // of racing against the answer.
    world.fetch->gate.closed = true;
    ASSERT_NE(openHome(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown("contentSkeleton"); }));
    EXPECT_EQ(find("skeletonPanel")->width(), 280);
    EXPECT_EQ(find("skeletonGrid")->property("columnCount").toInt(), 5);
    keep(QStringLiteral("skeleton"));

    world.fetch->gate.open();
    ASSERT_TRUE(waitUntil([&] { return shown("contentGrid"); })) << warnings.join('\n').toStdString();
    QQuickItem* grid = find("contentGrid");
    EXPECT_EQ(grid->width(), 1000) << "the grid has what the 280 px panel leaves";
    // Comes to 968 / 5 = 193.6. Four columns would give 242 and six about 161.3, so the cell width
    // also proves the column count.
    EXPECT_DOUBLE_EQ(grid->property("cellWidth").toDouble(), (1000 - 48 + 16) / 5.0) << "5 poster columns";
    EXPECT_EQ(find("railSidePanel")->width(), 280);
    EXPECT_TRUE(shown("sortButton"));
    EXPECT_FALSE(shown("resultCount")) << "no count without a query";
    ASSERT_TRUE(waitUntil([&] { return find("tile-0") != nullptr; }));
    // The focus may sit on an item deep inside the shell, so the parents are walked upwards until
    // the shell is met.
    bool focusInShell = false;
    for (QQuickItem* item = window->activeFocusItem(); item; item = item->parentItem()) focusInShell = focusInShell || item == find("desktopShell");
    EXPECT_TRUE(focusInShell) << "the shell takes the keyboard focus when shown";
    keep(QStringLiteral("movies-grid"));

    // Tile numbers start at zero, so this is the third film, whose id is 1002. The id is read back
    // from the parameters of the pushed page, which shows that the click carried the right item.
    click(find("tile-2"));
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("content-detail"); }));
    EXPECT_EQ(itemIdOf(navigation->topPage()->params().value<ContentDetailParams>().item), QStringLiteral("1002"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(HomeScreenTest, TheRailIsAChipStripBelow900AndASidePanelFrom900)
{
    loadCatalogue();
    ASSERT_NE(openHome(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown("contentTabPage"); }));
    // Each pair sits on both sides of a breakpoint: 899 and 900 for strip or panel, 1279 and 1280
    // for the narrow or wide panel. The panel width of 0 in the strip case is a filler that is not
    // compared.
    const struct {
        int width;
        bool strip;
        int panel;
    } cases[] = {{899, true, 0}, {900, false, 220}, {1279, false, 220}, {1280, false, 280}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        window->resize(c.width, 820);
        // A resize reaches the page later through the event loop. Checking before the page has the
        // new width would test the previous case's layout.
        ASSERT_TRUE(waitUntil([&] { return find("contentTabPage")->width() == c.width; }));
        EXPECT_EQ(shown("railChipStrip"), c.strip);
        EXPECT_EQ(shown("railSidePanel"), !c.strip);
        if (!c.strip) EXPECT_EQ(find("railSidePanel")->width(), c.panel);
    }
    // Below 600 px (a phone's width, never the desktop window's) the compact
    // shell takes the desktop shell's place.
    window->resize(599, 820);
    // Waiting for the compact tabs first makes the next check meaningful: the desktop shell must
    // be gone, not just hidden.
    ASSERT_TRUE(waitUntil([&] { return shown("compactTabs"); }));
    EXPECT_EQ(find("desktopShell"), nullptr);

    // The rail's entries steer the grid.
    window->resize(1280, 820);
    // The desktop shell did not exist at 599 px, so the rail is a new one and its rows have to be
    // waited for again.
    ASSERT_TRUE(waitUntil([&] { return shown("railSidePanel"); }));
    ASSERT_TRUE(waitUntil([&] { return find("railCategory-2") != nullptr; }));
    click(find("railCategory-2"));
    ASSERT_TRUE(waitUntil([&] { return find("railCategory-2")->property("selected").toBool(); }));
    // Row 0 stands before the provider's categories, so row 2 is the second of them. It holds 30
    // of the 60 films.
    EXPECT_EQ(find("searchableGrid")->property("count").toInt(), 30);
}

TEST_F(HomeScreenTest, DigitsPickTabsSlashFocusesTheSearchAndEscapeClearsIt)
{
    loadCatalogue();
    ASSERT_NE(openHome(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown("contentTabPage"); }));

    // The keys count from one and the tab index from zero, so "2" selects index 1.
    type(QStringLiteral("2"));
    EXPECT_EQ(currentTab(), 1);
    type(QStringLiteral("/"));
    ASSERT_TRUE(searchInput()->hasActiveFocus()) << "\"/\" moves the focus into the search field";
    EXPECT_EQ(searchInput()->property("text").toString(), QString()) << "the slash itself is not typed";
    type(QStringLiteral("3"));
    EXPECT_EQ(currentTab(), 1) << "a digit in the focused field is typed, not a tab switch";
    EXPECT_EQ(searchInput()->property("text").toString(), QStringLiteral("3"));

    // The first Escape empties the field and gives up its focus together. That handover is what
    // lets the later "3" switch tabs again.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(searchInput()->property("text").toString(), QString());
    EXPECT_FALSE(searchInput()->hasActiveFocus());
    EXPECT_EQ(currentTab(), 1) << "Escape leaves the tab";
    // With the field already empty and unfocused, a further Escape must not fall through to a tab
    // change.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(currentTab(), 1);

    type(QStringLiteral("3"));
    EXPECT_EQ(currentTab(), 2);
    // Settings follows the three content tabs, so its index is 3.
    click(find("settingsButton"));
    EXPECT_EQ(currentTab(), 3);
    EXPECT_FALSE(shown("desktopSearchBar")) << "settings has no search bar";
    type(QStringLiteral("/"));
    EXPECT_FALSE(searchInput()->hasActiveFocus()) << "\"/\" does nothing on the settings tab";
    click(find("brandLogo"));
    EXPECT_EQ(currentTab(), 0) << "the logo leads to the first content tab";
}

TEST_F(HomeScreenTest, SearchShowsTheCountOrTheNoResultsViewAndATabSwitchClearsIt)
{
    loadCatalogue();
    ASSERT_NE(openHome(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown("contentTabPage"); }));
    // Gives the field the focus; without it the letters would go to the shell.
    click(searchInput());
    type(QStringLiteral("echo"));
    ASSERT_TRUE(waitUntil([&] { return shown("resultCount"); })) << "the query follows once typing pauses";
    // The bounds show that the query really filtered: some of the 60 films match, but not all. The
    // label is then compared with this count instead of a fixed number.
    const int count = find("searchableGrid")->property("count").toInt();
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 60);
    EXPECT_EQ(find("resultCount")->property("text").toString(), QString::number(count) + QStringLiteral(" results"));
    keep(QStringLiteral("movies-search"));

    // Typed behind the text already there, so the query becomes "echozzz", which matches no title.
    type(QStringLiteral("zzz"));
    ASSERT_TRUE(waitUntil([&] { return shown("gridEmpty"); }));
    EXPECT_FALSE(shown("contentGrid")) << "no sort header, no count";
    keep(QStringLiteral("movies-no-results"));

    // Return submits the term although it found nothing. The check for the recent button at the
    // end depends on this step.
    QTest::keyClick(window, Qt::Key_Return);
    click(find("tabButton-1"));
    EXPECT_EQ(searchInput()->property("text").toString(), QString()) << "switching tabs empties the field";
    // The grid coming back shows that the query was dropped along with the text; otherwise the new
    // tab could still be filtered.
    ASSERT_TRUE(waitUntil([&] { return shown("contentGrid"); }));
    EXPECT_FALSE(shown("resultCount"));
    EXPECT_TRUE(shown("recentButton")) << "the submitted search became a recent term";
}

TEST_F(HomeScreenTest, TheErrorViewRetriesAndTheSettingsTabStaysUsable)
{
    // Set before the page opens, so the very first load fails.
    world.accounts->failure = SecureStorageFailure(SecureStorageFailureReason::corruptKey);
    ASSERT_NE(openHome(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown("contentError"); }));
    // No click is needed before this key, because the shell holds the keyboard focus from the
    // start.
    type(QStringLiteral("2"));
    EXPECT_TRUE(shown("contentError")) << "every content tab shows the error";
    click(find("settingsButton"));
    EXPECT_TRUE(shown("settingsBody"));
    click(find("tabButton-0"));
    ASSERT_TRUE(waitUntil([&] { return shown("contentError"); }));
    keep(QStringLiteral("error"));

    // Both the failure and the missing catalogue are put right before the click; otherwise the
    // retry would run into the same error.
    world.accounts->failure.reset();
    loadCatalogue();
    EXPECT_EQ(find("retryButton")->property("label").toString(), translator->t(QStringLiteral("button_retry"), {}));
    click(find("retryButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("contentGrid"); }));
    EXPECT_EQ(world.accounts->resets, 1) << "the corrupt key is reset before loading again";
}

// Names and titles come from the provider: markup in them is shown as it
// stands, and an image it names is never fetched (that would tell the
// playlist's owner where the user is).
TEST_F(HomeScreenTest, MarkupInACategoryAndATitleIsShownAsTypedAndFetchesNothing)
{
    // The image address points at the test's own server, so a fetch would show up in its request
    // count.
    const QString markup = QStringLiteral("<img src=\"") + scene.pictures.baseUrl() + QStringLiteral("/x.png\"><b>x</b>");
    // Nothing to show there, so markup would leave a bold "x" alone.
    scene.pictures.on("/x.png", testing::ScriptedResponse::statusOnly(404));
    CatalogSnapshot snapshot = testing::generatedCatalogue(10, scene.pictures.baseUrl());
    snapshot.vodCategories[0].name = markup;
    snapshot.movies[0].name = markup;
    // Handed over only after both names were changed, so the page is built from the altered
    // snapshot.
    scene.answerWith(snapshot);
    ASSERT_NE(openHome(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown("contentGrid") && find("tile-0") != nullptr; }));
    // The title shows over a poster the pointer is on.
    QQuickItem* tile = find("tile-0");
    QTest::mouseMove(window, tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint());

    // Collects anew at each poll, since hovering makes the title appear and rows may be replaced.
    const auto textsShowingTheMarkup = [&] {
        QList<QQuickItem*> items;
        QList<QQuickItem*> texts;
        testing::collectItems(page(), items);
        for (QQuickItem* item : items) {
            if (!item->inherits("QQuickText") || !item->isVisible()) continue;
            // The rail cuts a long name itself, ending it with an ellipsis.
            const QString text = item->property("text").toString();
            const QString shown = text.endsWith(QChar(0x2026)) ? text.chopped(1) : text;
            // The text may be cut short, so a prefix of the markup is enough. The minimum length
            // is needed because an empty text is a prefix of anything; ten characters reach just
            // past the quote that opens the image address.
            if (shown.size() >= 10 && markup.startsWith(shown)) texts.append(item);
        }
        return texts;
    };
    QList<QQuickItem*> showing;
    ASSERT_TRUE(waitUntil([&] {
        showing = textsShowingTheMarkup();
        return showing.size() >= 2;
    })) << "the category in the rail and the title on the poster";
    keep(QStringLiteral("markup"));
    (void)waitUntil([] { return false; }, std::chrono::milliseconds(300));
    // That nothing was requested can only be told after giving a request time to arrive, hence the
    // short wait before this check.
    EXPECT_EQ(scene.pictures.requestCount("/x.png"), 0) << "the image named in the markup was fetched";
    for (QQuickItem* text : showing) {
        SCOPED_TRACE(text->objectName().toStdString());
        // Laid out as the literal text: as wide as its characters, not as a bold "x".
        const qreal literal = QFontMetricsF(text->property("font").value<QFont>()).horizontalAdvance(text->property("text").toString());
        // Interpreted as markup, the text would shrink to about one letter. The 5 percent allows
        // for small differences in measuring and is far too little to hide that.
        EXPECT_NEAR(text->implicitWidth(), literal, literal * 0.05);
    }
}

// A poster that is gone is no fault: its tile shows the fallback, the
// engine prints no warning (which crash reporting would file as a fault),
// and the log has one line per host that failed, however many posters.
TEST_F(HomeScreenTest, MissingPostersShowTheirFallbackAndAreLoggedOncePerHost)
{
    CatalogSnapshot snapshot = testing::generatedCatalogue(12, scene.pictures.baseUrl());
    // The same server under a second name, so one server serves posters from what count as two
    // hosts.
    const QString otherHost = scene.pictures.baseUrl().replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    QSet<QString> missing;
    for (int i = 0; i < 8; ++i) {
        const QString path = QStringLiteral("/missing/%1.png").arg(i);
        scene.pictures.on(path.toUtf8(), testing::ScriptedResponse::statusOnly(404));
        snapshot.movies[i].cover = (i < 5 ? scene.pictures.baseUrl() : otherHost) + path;
        // Remembered by name, so the check works from each tile's title and does not depend on the
        // order of the tiles.
        missing.insert(snapshot.movies[i].name);
    }
    scene.answerWith(snapshot);
    // Both captures start before the page opens, because posters are requested as soon as tiles
    // appear.
    const testing::QtMessages printed;
    const testing::LogCapture logs;
    ASSERT_NE(openHome(), nullptr) << warnings.join('\n').toStdString();
    // Each of the 12 tiles: the fallback exactly where the poster is gone.
    const auto tilesAsExpected = [&](QStringList& wrong) {
        // Emptied at each poll, so a failure message names only the tiles that were wrong at the
        // last look.
        wrong.clear();
        int tiles = 0;
        for (int i = 0; i < 12; ++i) {
            QQuickItem* tile = find(QStringLiteral("tile-%1").arg(i).toLatin1().constData());
            if (!tile) continue;
            ++tiles;
            // Searched within the tile, since each tile has children of these names.
            QQuickItem* fallback = findItem(tile, QStringLiteral("artworkFallback"));
            QQuickItem* image = findItem(tile, QStringLiteral("artworkImage"));
            const bool gone = missing.contains(tile->property("title").toString());
            // Status 1 is the Ready value of a Qt Quick Image. A poster still loading therefore
            // counts as wrong for now and the poll continues.
            const bool asExpected = gone ? fallback && fallback->isVisible() : image && image->property("status").toInt() == 1;
            if (!asExpected) wrong.append(tile->property("title").toString());
        }
        // Tiles not created yet are skipped above, so the count is needed: without it an empty
        // grid would pass.
        return tiles == 12 && wrong.isEmpty();
    };
    QStringList wrong;
    EXPECT_TRUE(waitUntil([&] { return tilesAsExpected(wrong); })) << "not as expected: " << wrong.join(u',').toStdString();
    keep(QStringLiteral("missing-posters"));

    EXPECT_TRUE(printed.warnings().filter(QStringLiteral("/missing/")).isEmpty()) << printed.warnings().join(u'\n').toStdString();
    const QStringList failures = logs.linesContaining(QStringLiteral("could not be loaded"));
    // Eight posters failed, five on one host and three on the other, yet only two lines are
    // allowed.
    EXPECT_EQ(failures.size(), 2) << failures.join(u'\n').toStdString();
    EXPECT_EQ(failures.filter(QStringLiteral("Artwork from 127.0.0.1 ")).size(), 1);
    EXPECT_EQ(failures.filter(QStringLiteral("Artwork from localhost ")).size(), 1);
}

// Long lists have their scroll bars; a category's name is cut off only as
// far as its bold form needs: selecting the row (which makes it bold) cuts
// no more of it than was shown.
TEST_F(HomeScreenTest, LongListsShowScrollBarsAndSelectingACategoryCutsNoMoreOfItsName)
{
    // Names a letter longer each, so that some fit the panel in the
    // regular weight but not in the bold one.
    CatalogSnapshot snapshot = testing::generatedCatalogue(60, scene.pictures.baseUrl());
    snapshot.vodCategories.clear();
    QString name = QStringLiteral("Documentaries");
    for (int i = 0; i < 40; ++i) {
        // Each name is the previous one plus a character, giving lengths from 14 to 53. Every
        // sixth added character is a space: the first five add "abcde", then comes the space, then
        // "g".
        name += i % 6 == 5 ? u' ' : QChar(u'a' + i % 26);
        snapshot.vodCategories.append(MediaCategory{QString::number(100 + i), name});
        // Gives each of the 40 categories one film, so none is empty.
        snapshot.movies[i].categoryId = QString::number(100 + i);
    }
    scene.answerWith(snapshot);
    ASSERT_NE(openHome(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return find("railCategory-0") != nullptr; }));

    // The long rail and the long grid each show their scroll bar, also
    // while nothing moves, as desktop lists do.
    for (const char* view : {"railList", "contentGrid"}) {
        SCOPED_TRACE(view);
        QQuickItem* bar = findItem(find(view), QStringLiteral("scrollBar"));
        ASSERT_NE(bar, nullptr);
        // The size is the visible share of the content, so a value below 1 proves that the list is
        // longer than its view.
        EXPECT_LT(bar->property("size").toDouble(), 1.0);
        QQuickItem* handle = findItem(bar, QStringLiteral("scrollHandle"));
        ASSERT_NE(handle, nullptr);
        // Three separate checks, because a handle can count as visible while it is fully
        // transparent or has no height.
        EXPECT_TRUE(handle->isVisible());
        EXPECT_GT(handle->opacity(), 0.0);
        EXPECT_GT(handle->height(), 0.0);
    }

    // The widths are measured with the theme's own fonts in the regular and bold weights. They
    // tell which names are worth trying only as long as the rail's labels use these same fonts.
    const std::shared_ptr<AppTheme> theme = ServiceLocator::instance().get<AppTheme>();
    const QFontMetricsF regular(theme->textFont(14, 400));
    const QFontMetricsF bold(theme->textFont(14, 600));
    int tried = 0;
    for (int i = 0; i < snapshot.vodCategories.size(); ++i) {
        const QString row = QStringLiteral("railCategory-%1").arg(i + 1);
        QQuickItem* list = find("railList");
        // A list view creates rows only near its visible part, so the row is scrolled to first.
        // Mode 0 places it at the beginning of the view, and the index is one higher because row 0
        // is not a provider category.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i + 1), Q_ARG(int, 0));
        if (!waitUntil([&] { return find(row.toLatin1().constData()) != nullptr; })) continue;
        QQuickItem* label = findItem(find(row.toLatin1().constData()), QStringLiteral("railLabel"));
        ASSERT_NE(label, nullptr);
        const QString full = snapshot.vodCategories[i].name;
        // Keeps only names that fit in regular but not in bold. With a label 200 wide, a name of
        // 195 regular and 206 bold is tried; 190 and 199 is skipped, as is one already 203 wide in
        // regular.
        if (regular.horizontalAdvance(full) > label->width() || bold.horizontalAdvance(full) <= label->width()) continue;
        ++tried;
        SCOPED_TRACE(full.toStdString());
        const QString before = label->property("text").toString();
        click(find(row.toLatin1().constData()));
        ASSERT_TRUE(waitUntil([&] { return find(row.toLatin1().constData())->property("selected").toBool(); }));
        // Looked up again, because selecting may have rebuilt the row.
        label = findItem(find(row.toLatin1().constData()), QStringLiteral("railLabel"));
        EXPECT_EQ(label->property("text").toString(), before);
        // The rail shortens the text itself, so the label's own eliding must not cut it a second
        // time.
        EXPECT_FALSE(label->property("truncated").toBool()) << "the bold label is cut further than the regular one was";
    }
    // Without this the test would pass without checking anything if fonts or panel width changed
    // so that no name qualified.
    EXPECT_GT(tried, 0) << "no name at the width where only the bold form is too wide";
    keep(QStringLiteral("long-category-selected"));
}

// Every content tab in its states, at the two window sizes the program is
// tried at; only kept under a display server.
TEST_F(HomeScreenTest, KeepsPicturesOfEveryTab)
{
    if (!testing::screenshotsWanted()) GTEST_SKIP() << "pictures are kept only under Xvfb";
    loadCatalogue(200);
    ASSERT_NE(openHome(), nullptr) << warnings.join('\n').toStdString();
    for (const QSize size : {QSize(1280, 820), QSize(960, 640)}) {
        window->resize(size);
        for (const int tab : {0, 1, 2}) {
            // Selected through the model, so the loop does not depend on where the keyboard focus
            // was left.
            QMetaObject::invokeMethod(shellModel(), "selectTab", Q_ARG(int, tab));
            ASSERT_TRUE(waitUntil([&] { return shown("contentGrid") && find("contentGrid")->width() > 0; }));
            const QString name = tab == 0 ? QStringLiteral("movies") : tab == 1 ? QStringLiteral("series") : QStringLiteral("channels");
            keep(name + QStringLiteral("-grid"));
            click(searchInput());
            // The term has to match something on its tab, or the result count would not appear.
            type(tab == 2 ? QStringLiteral("channel 1") : QStringLiteral("night"));
            ASSERT_TRUE(waitUntil([&] { return shown("resultCount"); }));
            keep(name + QStringLiteral("-search"));
            type(QStringLiteral("qqq"));
            ASSERT_TRUE(waitUntil([&] { return shown("gridEmpty"); }));
            keep(name + QStringLiteral("-no-results"));
            // Empties the field, so the next tab or window size starts from an unfiltered grid.
            QTest::keyClick(window, Qt::Key_Escape);
        }
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The home page in a phone-wide window: the compact shell's tabs over the
// same controller and holders.
class CompactHomeScreenTest : public HomeScreenTest {
protected:
    // Differs from openHome in the width, 412 being below the 600 px limit, and in waiting for the
    // compact tabs. It does not ask for window activation, so tests using it should click and not
    // rely on keys.
    QQuickItem* openCompactHome()
    {
        engine.load(testQml("HomeTestWindow.qml"));
        if (engine.rootObjects().isEmpty()) return nullptr;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        window->resize(412, 892);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        navigation->pushRoute(QStringLiteral("home"));
        if (!waitUntil([&] { return find("compactTabs") != nullptr; })) return nullptr;
        return page();
    }
    // Items inside a tab have the same names in each tab, so lookups go through the tab's own
    // root.
    QQuickItem* tab(int index) const { return find(QStringLiteral("compactTab-%1").arg(index).toLatin1().constData()); }
    // Passes a null root on as null, so a lookup in a tab that is not there yet can be polled.
    QQuickItem* in(QQuickItem* root, const char* name) const { return root ? findItem(root, QString::fromLatin1(name)) : nullptr; }
    // Stricter than shown: a section folded to no height still counts as visible in Qt Quick, but
    // not here.
    bool shownIn(QQuickItem* root, const char* name) const
    {
        QQuickItem* item = in(root, name);
        return item && item->isVisible() && item->height() > 0;
    }
};

TEST_F(CompactHomeScreenTest, EachTabShowsTheBrandTheSpotlightOrTheRowTheCategoriesAndThreeColumns)
{
    world.cached->answerWith(CatalogSnapshot());
    world.fetch->gate.closed = true;
    scene.answerWith(testing::generatedCatalogue(30, scene.pictures.baseUrl()));
    // Once more the empty cache answer comes last, so the tab stays empty until the gate opens.
    world.cached->answerWith(CatalogSnapshot());
    ASSERT_NE(openCompactHome(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shownIn(tab(0), "compactNoContent"); })) << "nothing until the catalogue is there";
    keep(QStringLiteral("compact-loading"));

    world.fetch->gate.open();
    QQuickItem* films = tab(0);
    ASSERT_TRUE(waitUntil([&] { return shownIn(films, "compactGrid") && in(films, "compactTile-0"); })) << warnings.join('\n').toStdString();
    EXPECT_TRUE(shownIn(films, "compactBrand"));
    EXPECT_TRUE(shownIn(films, "compactHero"));
    EXPECT_FALSE(shownIn(films, "compactContinue")) << "nothing watched yet";
    EXPECT_TRUE(shownIn(films, "compactCategories"));
    // The chip has to exist and be hidden; a missing one would be dereferenced here.
    EXPECT_FALSE(in(films, "compactChipFixed-continueWatching")->isVisible()) << "the row stands in for that filter";
    EXPECT_TRUE(in(films, "compactChipFixed-watchLater")->isVisible());
    const double tileWidth = in(films, "compactTile-0")->width();
    // 32 is the two sides and 24 the two gaps between three columns: (412 - 56) / 3 is about
    // 118.67.
    EXPECT_NEAR(tileWidth, (412 - 32 - 24) / 3.0, 0.5) << "three columns, 12 px apart, 16 px from the sides";
    keep(QStringLiteral("compact-films"));

    // Watching a film: its row takes the spotlight's place.
    world.sources.showProgress({testing::progress(QStringLiteral("1004"), StreamType::movie, 300, 600)});
    // Waits for both changes, because the row and the spotlight must swap and not stand together.
    ASSERT_TRUE(waitUntil([&] { return shownIn(films, "compactContinue") && !shownIn(films, "compactHero"); }));
    EXPECT_EQ(in(films, "compactContinueTitle")->property("text").toString(), QStringLiteral("Continue watching"));
    keep(QStringLiteral("compact-films-watching"));
    ASSERT_TRUE(waitUntil([&] { return in(films, "compactContinue-0") != nullptr; }));
    // The page above the grid has changed: it is laid out by the next frame.
    QSignalSpy frame(window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(frame.wait());
    click(in(films, "compactContinue-0"));
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("content-detail"); }));
    EXPECT_EQ(itemIdOf(navigation->topPage()->params().value<ContentDetailParams>().item), QStringLiteral("1004"));
    navigation->popRouteIfPossible();
    // Time is moved forward by hand after the pop, so the test does not have to sleep for it.
    world.scheduler->advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return find("compactTabs") != nullptr; }));

    // Found by type, because shellModel reads it from the desktop shell, which is absent here. It
    // is looked up after returning from the detail page, so it belongs to the page now on top.
    auto* shell = page()->findChild<HomeShellModel*>();
    ASSERT_NE(shell, nullptr);
    shell->selectTab(2);
    QQuickItem* channels = tab(2);
    // A tab can exist without being the one on display, so its visibility is waited for as well as
    // its first tile.
    ASSERT_TRUE(waitUntil([&] { return channels->isVisible() && in(channels, "compactTile-0"); }));
    EXPECT_FALSE(shownIn(channels, "compactHero")) << "channels have no spotlight";
    EXPECT_EQ(in(channels, "compactTile-0")->width(), in(channels, "compactTile-0")->height()) << "square logo tiles";
    keep(QStringLiteral("compact-channels"));

    shell->selectTab(1);
    QQuickItem* series = tab(1);
    ASSERT_TRUE(waitUntil([&] { return series->isVisible() && in(series, "compactTile-0") && shownIn(series, "compactHero"); }));
    keep(QStringLiteral("compact-series"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

} // namespace
} // namespace tavelin
