/*
 * Runs the program inside the test process against local services and drives its window with mouse
 * and keyboard events, as a user would. SetUp points the environment at throwaway folders and at
 * those services, and only then can startProgram create the program; stopProgram and another start
 * give a restart on the same data. Nearly every helper waits for a state of the page before it
 * acts, and records a test failure when that state does not come. The lines the program logs are
 * gathered through a listening crash reporter and judged in TearDown.
 */
#include "tests/journeys/journey_fixture.h"

#include "app/core/app_logger.h"
#include "app/core/crash_reporter.h"
#include "app/core/service_locator.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "tests/support/quick_items.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <iostream>

namespace tavelin::testing {
namespace {

// Hears the lines the program logs on their way to its own crash reporter.
class ListeningReporter final : public CrashReporter {
public:
    ListeningReporter(std::shared_ptr<CrashReporter> program, std::shared_ptr<QStringList> lines) : program_(std::move(program)), lines_(std::move(lines)) {}

    void log(const QString& line) override
    {
        // Shared with the fixture, which reads the lines after the program has ended; the
        // program's own reporter still gets each one.
        lines_->append(line);
        program_->log(line);
    }
    void setCustomKey(const QString& key, const QVariant& value) override { program_->setCustomKey(key, value); }
    void recordError(const QString& error, const QString& stack, const QString& reason, bool fatal) override
    {
        // The reason stands in front of the error in one line, so a tag in either is found by the
        // filter in TearDown.
        lines_->append(reason + QStringLiteral(": ") + error);
        program_->recordError(error, stack, reason, fatal);
    }
    void setCollectionEnabled(bool enabled) override { program_->setCollectionEnabled(enabled); }
    void setUserIdentifier(const QString& id) override { program_->setUserIdentifier(id); }

private:
    std::shared_ptr<CrashReporter> program_;
    std::shared_ptr<QStringList> lines_;
};

// Null while no navigation service is registered, so route() and routes() give empty results then
// and waitForPage keeps waiting.
std::shared_ptr<NavigationService> navigation()
{
    ServiceLocator& locator = ServiceLocator::instance();
    return locator.isRegistered<NavigationService>() ? locator.get<NavigationService>() : nullptr;
}

// The placeholder keeps a missing item apart from one that shows an empty text, both in
// comparisons and in failure messages.
QString shownText(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<none>"); }

// Every text shown in the item's tree, for a failure's message.
QString textsIn(QQuickItem* root)
{
    QList<QQuickItem*> items;
    collectItems(root, items);
    QStringList texts;
    for (QQuickItem* item : items) {
        const QString text = item->property("text").toString();
        if (item->isVisible() && !text.isEmpty()) texts.append(text);
    }
    return texts.join(QStringLiteral(" | "));
}

// Moves every flickable the item lies in so that the item is in view.
void scrollIntoView(QQuickItem* item)
{
    // Goes on to the window's root instead of stopping at the first flickable, since a list may
    // itself lie in a page that scrolls.
    for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (!parent->inherits("QQuickFlickable")) continue;
        auto* content = parent->property("contentItem").value<QQuickItem*>();
        if (!content) continue;
        // Measured in the flickable's content, so the value does not change with the current
        // scroll position.
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        // The furthest the content can scroll, or 0 when it is shorter than the view.
        const qreal most = std::max<qreal>(0, parent->property("contentHeight").toReal() - parent->height());
        const qreal contentY = parent->property("contentY").toReal();
        // An item already wholly in view is left where it is, so repeated calls, as in click(), do
        // not move the page again.
        if (top >= contentY && top + item->height() <= contentY + parent->height()) continue;
        // Puts the item in the middle of the view as far as the content allows. With a view 600
        // high and an item 40 high at 1000, the wish is 1000 - 280 = 720; if the content is 1200
        // high, the clamp makes it 600.
        parent->setProperty("contentY", std::clamp<qreal>(top - (parent->height() - item->height()) / 2, 0, most));
    }
}

} // namespace

void JourneyScreenTest::SetUp()
{
    ASSERT_TRUE(dataFolders.isValid());
    // The program's data, settings and caches, kept over a restart; no
    // settings of the machine count.
    for (const char* folder : {"data", "config", "cache", "system-config"}) QDir(dataFolders.path()).mkpath(QString::fromLatin1(folder));
    // These variables are set in the test's own process, because the program runs in it. They have
    // to be in place before startProgram creates the program.
    qputenv("XDG_DATA_HOME", dataFolders.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dataFolders.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", dataFolders.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", dataFolders.filePath(QStringLiteral("system-config")).toLocal8Bit());
    // Both services must be up before the address is read below; a failed assertion ends SetUp
    // here with the reason.
    ASSERT_TRUE(services.startService()) << services.problem().toStdString();
    ASSERT_TRUE(services.startSamples()) << services.problem().toStdString();
    // As scripts/run points the program at the stand-in.
    qputenv("TAVELIN_BACKEND_URL", services.serviceUrl().toUtf8());
    qputenv("TAVELIN_BACKEND_PUBLIC_KEY", LocalServices::kPublicKey.toUtf8());
}

void JourneyScreenTest::TearDown()
{
    // The program ends before its lines are read, so what it still logs through the listener on
    // its way out counts too.
    stopProgram();
    QStringList navigationFaults = programErrors->filter(QStringLiteral("[@NavigationService]"));
    EXPECT_TRUE(navigationFaults.isEmpty()) << "the program could not go where a page led:\n" << navigationFaults.join(u'\n').toStdString();
    // The whole log is printed only for a failed test, where it helps to explain the failure.
    if (HasFailure()) std::cout << "The program logged:\n" << programErrors->join(u'\n').toStdString() << std::endl;
}

// Returns the name of the first screen the program reported, or an empty string after recording a
// failure. It can be called again after stopProgram() for a restart.
QString JourneyScreenTest::startProgram()
{
    // Without this a restart would take the previous run's first screen for its own and not wait.
    firstScreens.clear();
    program = std::make_unique<TavelinProgram>([this](const QString& screen) { firstScreens.append(screen); });
    if (!waitUntil([&] { return !firstScreens.isEmpty(); }, kPatience)) {
        ADD_FAILURE() << "no first screen";
        return {};
    }
    // The offscreen platform's screen (800x800) is smaller than the window's
    // size, and the window fits its frame to the screen once it is shown.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        program->window().resize(1280, 820);
        EXPECT_TRUE(waitUntil([&] { return program->window().size() == QSize(1280, 820); }, kPatience));
    }
    // Start-up has put in the program's crash reporter by now.
    setCrashSink(std::make_shared<ListeningReporter>(crashSink(), programErrors));
    // The splash has to be found and be hidden: a lookup that finds nothing counts as not ready
    // yet. Until then it may lie over the page that the test wants to click.
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* splash = findInWindow(QStringLiteral("splash"));
        return splash && !splash->isVisible();
    }, kPatience)) << "the splash stays";
    return firstScreens.first();
}

// Destroys the program and its window, so item pointers from before must not be used afterwards.
// Does nothing when no program runs.
void JourneyScreenTest::stopProgram()
{
    program.reset();
}

QQuickWindow* JourneyScreenTest::window() const { return program ? &program->window() : nullptr; }

QQuickItem* JourneyScreenTest::page() const { return currentPageOf(window()); }

QString JourneyScreenTest::route() const
{
    const auto navigator = navigation();
    return navigator ? navigator->topRoute() : QString();
}

QStringList JourneyScreenTest::routes() const
{
    const auto navigator = navigation();
    return navigator ? navigator->routeNames() : QStringList();
}

// The name alone is not enough: while the navigator is busy or navigation is disabled, a click or
// key could be lost or reach a page on its way out. All the conditions must hold in the same turn.
// Returns null after recording a failure.
QQuickItem* JourneyScreenTest::waitForPage(const QString& objectName)
{
    const bool shown = waitUntil([&] {
        auto* navigator = window() ? window()->findChild<QQuickItem*>(QStringLiteral("navigator")) : nullptr;
        const auto service = navigation();
        return page() && page()->objectName() == objectName && navigator && !navigator->property("busy").toBool() && service
            && service->isNavigationEnabled();
    }, kPatience);
    if (!shown) {
        ADD_FAILURE() << "the page " << objectName.toStdString() << " did not come; the routes are " << routes().join(u',').toStdString() << ", the page shows: "
                      << textsIn(page()).toStdString();
        return nullptr;
    }
    return page();
}

// Searches the current page only; findInWindow searches from the window's root and so also finds
// what lies outside the page, such as the splash.
QQuickItem* JourneyScreenTest::find(const QString& name) const { return findItem(page(), name); }

QQuickItem* JourneyScreenTest::findInWindow(const QString& name) const { return window() ? findItem(window()->contentItem(), name) : nullptr; }

// Without a lookup the name is an object name searched in the whole window. With one, the name
// serves only for the failure message. Returns null after recording a failure, so callers have to
// check it or pass it to a helper that does.
QQuickItem* JourneyScreenTest::waitForItem(const QString& name, std::function<QQuickItem*()> lookup)
{
    if (!lookup) lookup = [this, name] { return findInWindow(name); };
    QQuickItem* found = nullptr;
    // The lookup runs anew each turn, since the item may be created, or replaced, while waiting.
    // An item with no width has not been laid out yet and cannot be clicked.
    if (!waitUntil([&] { return (found = lookup()) != nullptr && found->isVisible() && found->width() > 0; }, kPatience)) {
        ADD_FAILURE() << name.toStdString() << " is not shown; the page shows: " << textsIn(page()).toStdString();
        return nullptr;
    }
    return found;
}

namespace {

// The item a press at the scene point goes to first, as Qt delivers it: the
// topmost visible, enabled item there that takes the left button or has a
// handler for presses.
QQuickItem* pressTargetAt(QQuickItem* item, const QPointF& scenePoint)
{
    // A hidden or disabled item takes its whole subtree out of the search.
    if (!item->isVisible() || !item->isEnabled()) return nullptr;
    const QPointF local = item->mapFromScene(scenePoint);
    // Only a clipping item bounds its children. Without clipping a child may reach beyond its
    // parent, so the search goes on into the children even when the point is outside the parent.
    if (item->clip() && !item->contains(local)) return nullptr;
    QList<QQuickItem*> children = item->childItems();
    // The sort is stable, so siblings of equal z keep their order and, walked backwards, the later
    // one comes first. Children A, B, C with z 0, 1, 0 are sorted to A, C, B and tried as B, C, A.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (QQuickItem* found = pressTargetAt(*child, scenePoint)) return found;
    }
    // The popups' layer itself lets a press through to the page while no
    // modal popup is open; the popups in it take their own.
    if (item->inherits("QQuickOverlay")) return nullptr;
    // An item without accepted buttons can still react through a pointer handler, as the loop
    // below finds out. Hover handlers do not count, as they take no presses.
    bool takesPresses = item->acceptedMouseButtons() & Qt::LeftButton;
    for (QObject* child : item->children()) {
        if (child->inherits("QQuickPointerHandler") && !child->inherits("QQuickHoverHandler")) takesPresses = true;
    }
    return takesPresses && item->contains(local) ? item : nullptr;
}

// The item and its ancestors from the inside out, by object name or else by class name. The length
// is tested before each part is added, so the text may run a little over 300 characters.
std::string describe(QQuickItem* item)
{
    if (!item) return "nothing";
    std::string path;
    for (QQuickItem* up = item; up && path.size() < 300; up = up->parentItem()) {
        if (!path.empty()) path += " in ";
        path += up->objectName().isEmpty() ? up->metaObject()->className() : up->objectName().toStdString();
    }
    return path;
}

} // namespace

// Goes through several waits before the one real click: the item stays in place, a press at its
// centre would reach it, and no snack bar covers the spot. Each wait that fails ends the method
// with an assertion, and no click is sent.
void JourneyScreenTest::click(QQuickItem* item)
{
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString();
    ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString() << " takes no clicks now";
    // Where the item stays: a layout still settling (a pane above it that
    // fills in) moves it, and a click at its old place lands elsewhere.
    QRectF settled;
    // The rectangle starts out empty, so an item with a size needs two equal readings, 20 ms
    // apart, to pass. The limit of 500 turns gives a restless layout about ten seconds.
    for (int turn = 0;; ++turn) {
        scrollIntoView(item);
        QTest::qWait(20);
        // Taken in scene coordinates, so a move of any ancestor shows up as well as one of the
        // item itself.
        const QRectF now = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (now == settled) break;
        ASSERT_LT(turn, 500) << item->objectName().toStdString() << " does not stay in place";
        settled = now;
    }
    const QPointF point = settled.center();
    // A press goes to what lies on top at its spot. A part of the page just
    // shown and not yet placed by its column (the password pane of the
    // account section, over the sign-out button) would take it: the click
    // comes once the item itself is what a press there reaches, as the
    // user's would on what they see.
    const auto reaches = [&] {
        QQuickItem* target = pressTargetAt(window()->contentItem(), point);
        // The press may be taken by a part inside the item, or by an ancestor whose area or
        // handler covers it; both count as reaching the item. A sibling or an unrelated item on
        // top does not.
        return target && (target == item || item->isAncestorOf(target) || target->isAncestorOf(item));
    };
    ASSERT_TRUE(waitUntil(reaches, kPatience)) << "a press on " << item->objectName().toStdString() << " goes to "
                                               << describe(pressTargetAt(window()->contentItem(), point));
    // A snack bar over the spot takes the click, as it would a user's: wait
    // for it to go, as a user would (in a small window it spans the width).
    const auto snackOver = [&] {
        QList<QQuickItem*> items;
        testing::collectItems(window()->contentItem(), items);
        for (QQuickItem* bar : items) {
            // A bar that holds the item itself is no obstacle, else its own button could not be
            // clicked before the bar went away.
            if (bar->objectName() != QStringLiteral("snackBar") || !bar->isVisible() || findItem(bar, item->objectName())) continue;
            if (bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).contains(point)) return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return !snackOver(); }, kPatience)) << "a snack bar stays over " << item->objectName().toStdString();
    // The pointer comes over the item first, as a user's does: a press at a
    // spot the pointer never moved to was now and then lost on a loaded
    // machine (the button's tap handler never saw it).
    QTest::mouseMove(window(), point.toPoint());
    // Lets the window handle the move before the press arrives.
    QTest::qWait(20);
    QTest::mouseClick(window(), Qt::LeftButton, {}, point.toPoint());
}

// Types into the inner input of a form field, one key click per character. The field should be
// empty beforehand, as the whole text is compared at the end.
void JourneyScreenTest::type(QQuickItem* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    QQuickItem* input = findItem(field, QStringLiteral("fieldInput"));
    ASSERT_NE(input, nullptr) << field->objectName().toStdString();
    ASSERT_TRUE(input->isEnabled()) << field->objectName().toStdString() << " takes no input now";
    scrollIntoView(input);
    input->forceActiveFocus(Qt::TabFocusReason);
    // Only Latin-1 characters can be typed this way; any other turns into 0 and the comparison
    // below fails.
    for (const QChar character : text) QTest::keyClick(window(), character.toLatin1());
    EXPECT_EQ(input->property("text").toString(), text) << field->objectName().toStdString();
}

// The key goes to whatever has the focus in the window, so the focus set by an earlier type() or
// click() decides what it does.
void JourneyScreenTest::press(Qt::Key key) { QTest::keyClick(window(), key); }

QString JourneyScreenTest::textOf(QQuickItem* item) { return shownText(item); }

void JourneyScreenTest::step(const QString& name)
{
    // An ordinary run takes no pictures, so a journey must not rely on this call for a pause.
    if (!screenshotsWanted()) return;
    EXPECT_FALSE(keepScreenshot(window(), QStringLiteral("journey-%1").arg(journey), name).isEmpty()) << name.toStdString();
}

// Returns as soon as Enter is pressed; waiting for the page that follows, or for an error, is up
// to the caller.
void JourneyScreenTest::signIn(const QString& email, const QString& password)
{
    ASSERT_NE(waitForPage(QStringLiteral("loginPage")), nullptr);
    type(find(QStringLiteral("emailField")), email);
    type(find(QStringLiteral("passwordField")), password);
    // Enter in the password field signs in.
    press(Qt::Key_Return);
}

namespace {

// Cards are told apart by the name they show, since the object name is matched only by its prefix.
// With two cards of the same name the first one found is returned.
QQuickItem* cardNamed(QQuickItem* page, const QString& name)
{
    QList<QQuickItem*> items;
    collectItems(findItem(page, QStringLiteral("accountCards")), items);
    for (QQuickItem* item : items) {
        if (item->objectName().startsWith(QStringLiteral("accountCard-")) && shownText(findItem(item, QStringLiteral("cardName"))) == name) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

// Returns false with a failure recorded when the page or its accounts do not come, so the callers
// stop before they type into a form that is not ready.
bool JourneyScreenTest::waitForAccountsPage()
{
    if (!waitForPage(QStringLiteral("accountManagementPage"))) return false;
    // The form takes input once the saved accounts have loaded.
    if (!waitUntil([&] { return page()->property("screen").value<QObject*>()->property("status").toString() == QStringLiteral("loaded"); }, kPatience)) {
        ADD_FAILURE() << "the accounts did not load; the page shows: " << textsIn(page()).toStdString();
        return false;
    }
    return true;
}

// Returns the new account's card once it is shown, or null. A failed click or type only leaves
// that helper, so the later steps still run and the missing card is what the caller sees.
QQuickItem* JourneyScreenTest::addPlaylistAccount(const QString& name, const QString& url)
{
    if (!waitForAccountsPage()) return nullptr;
    click(waitForItem(QStringLiteral("modeSegment-m3u")));
    // Waited for rather than looked up, because this field belongs to the mode just chosen and may
    // not be shown yet.
    type(waitForItem(QStringLiteral("field-m3uUrl")), url);
    type(find(QStringLiteral("field-name")), name);
    click(find(QStringLiteral("saveButton")));
    return waitForItem(QStringLiteral("account card ") + name, [this, name] { return cardNamed(page(), name); });
}

// Chooses no mode, unlike addPlaylistAccount: the form has to show the panel fields already, or
// the waits and lookups below fail.
QQuickItem* JourneyScreenTest::addPanelAccount(const QString& name, const QString& url, const QString& username, const QString& password)
{
    if (!waitForAccountsPage()) return nullptr;
    type(waitForItem(QStringLiteral("field-name")), name);
    type(find(QStringLiteral("field-serverUrl")), url);
    type(find(QStringLiteral("field-username")), username);
    type(find(QStringLiteral("field-password")), password);
    click(find(QStringLiteral("saveButton")));
    return waitForItem(QStringLiteral("account card ") + name, [this, name] { return cardNamed(page(), name); });
}

// Needs a program that stands on the sign-in page. The null checks end the walk at the first step
// that fails, where the message still fits the cause.
void JourneyScreenTest::openHomeOnTheSamplePanelAsTheDemoUser()
{
    signIn(LocalServices::kDemoEmail, LocalServices::kDemoPassword);
    ASSERT_NE(waitForPage(QStringLiteral("accountManagementPage")), nullptr);
    QQuickItem* card = addPanelAccount(QStringLiteral("Sample panel"), services.panelUrl(), services.panelUsername(), services.panelPassword());
    ASSERT_NE(card, nullptr);
    openHomeWith(card);
}

void JourneyScreenTest::openHomeWith(QQuickItem* card)
{
    click(card);
    ASSERT_NE(waitForPage(QStringLiteral("homePage")), nullptr);
    // The home page can be current before its tab content is shown, so both are waited for.
    ASSERT_NE(waitForItem(QStringLiteral("contentTabPage")), nullptr);
}

void JourneyScreenTest::openTab(int tab)
{
    QQuickItem* button = waitForItem(QStringLiteral("tabButton-%1").arg(tab));
    ASSERT_NE(button, nullptr);
    click(button);
    // The button's own state confirms that the click was taken; content alone would not, as the
    // previous tab shows a page of the same name.
    ASSERT_TRUE(waitUntil([&] { return button->property("selected").toBool(); }, kPatience)) << "tab " << tab << " is not chosen";
    ASSERT_NE(waitForItem(QStringLiteral("contentTabPage")), nullptr);
}

QStringList JourneyScreenTest::tileTitles() const
{
    QList<QQuickItem*> items;
    collectItems(find(QStringLiteral("contentGrid")), items);
    QList<QQuickItem*> tiles;
    for (QQuickItem* item : items) {
        if (item->objectName().startsWith(QStringLiteral("tile-")) && item->isVisible()) tiles.append(item);
    }
    // Found in tree order, which need not be the grid's order. The number after the five
    // characters of "tile-" is compared as a number, so tile-10 comes after tile-2.
    std::sort(tiles.begin(), tiles.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->objectName().mid(5).toInt() < b->objectName().mid(5).toInt();
    });
    QStringList titles;
    for (QQuickItem* tile : tiles) titles.append(tile->property("title").toString());
    return titles;
}

// The first visible tile with exactly this title, or null; a title that occurs twice does not tell
// the tiles apart.
QQuickItem* JourneyScreenTest::tileTitled(const QString& title) const
{
    QList<QQuickItem*> items;
    collectItems(find(QStringLiteral("contentGrid")), items);
    for (QQuickItem* item : items) {
        if (item->objectName().startsWith(QStringLiteral("tile-")) && item->isVisible() && item->property("title").toString() == title) return item;
    }
    return nullptr;
}

void JourneyScreenTest::openDetail(const QString& title)
{
    // The lookup runs each turn, so the tile may appear while the grid is still filling.
    QQuickItem* tile = waitForItem(title, [this, title] { return tileTitled(title); });
    ASSERT_NE(tile, nullptr) << "the grid shows " << tileTitles().join(u',').toStdString();
    click(tile);
    ASSERT_NE(waitForPage(QStringLiteral("contentDetailPage")), nullptr);
    // The page may be there before its title is filled in, so the text is waited for. This also
    // proves that the click opened the right tile.
    ASSERT_TRUE(waitUntil([&] { return textOf(find(QStringLiteral("detailTitle"))) == title; }, kPatience))
        << "the detail page is titled " << textOf(find(QStringLiteral("detailTitle"))).toStdString();
}

// Looks in the current page only, so a toggle of the same name elsewhere in the window is not
// taken for it.
QQuickItem* JourneyScreenTest::favouriteToggle() { return waitForItem(QStringLiteral("favoriteToggle"), [this] { return find(QStringLiteral("favoriteToggle")); }); }

void JourneyScreenTest::backHome()
{
    press(Qt::Key_Escape);
    ASSERT_NE(waitForPage(QStringLiteral("homePage")), nullptr);
}

QStringList JourneyScreenTest::favouriteTitles()
{
    // The entry is found by its label, taken from the program's own translator, so the search
    // follows the language the program runs in.
    const QString label = ServiceLocator::instance().get<Translator>()->t(QStringLiteral("desktop_rail_favorites"));
    QQuickItem* entry = waitForItem(label, [this, label] {
        QList<QQuickItem*> items;
        collectItems(find(QStringLiteral("railSidePanel")), items);
        for (QQuickItem* item : items) {
            if (item->objectName().startsWith(QStringLiteral("railFixed-")) && item->property("label").toString() == label) return item;
        }
        // The cast gives both returns of the lambda the same type; a bare nullptr would not match
        // the pointer returned in the loop, and the return type could not be deduced.
        return static_cast<QQuickItem*>(nullptr);
    });
    if (!entry) return {};
    click(entry);
    if (!waitUntil([&] { return entry->property("selected").toBool(); }, kPatience)) ADD_FAILURE() << "the favourites entry is not chosen";
    // The grid makes the entry's tiles at its next frame.
    QQuickItem* grid = find(QStringLiteral("searchableGrid"));
    // Compares the visible tiles with the grid's own count, so tiles left from the previous entry
    // are not read too early. An empty list passes with 0 and 0. On failure the method goes on and
    // returns the tiles that are there.
    if (!waitUntil([&] { return grid && tileTitles().size() == grid->property("count").toInt(); }, kPatience)) ADD_FAILURE() << "the grid did not follow";
    return tileTitles();
}

} // namespace tavelin::testing
