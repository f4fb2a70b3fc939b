/*
 * Drives a HomeShellModel over a ShellWorld whose catalogue answers are scripted, and checks what
 * the user sees: tabs, rail, tiles, search query and error state. The order of calls matters:
 * script the cached and fetched answers, start the world, hand its controller to the shell, then
 * let pending work run before reading anything. The shell hands out one search model and one model
 * per content tab, and a term picked in the search filters the tiles of the tabs. Later changes to
 * hidden categories or watch progress are pushed through the world's sources and must show up in
 * the same models.
 */
#include "app/browse/home/home_shell_model.h"

#include "app/browse/search/desktop_search_model.h"
#include "tests/browse/home/shell_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;
using testing::waitUntil;

// Finds the role by its name, so the tests depend on no role numbers. A name the model lacks makes
// key() return 0, which is Qt::DisplayRole, so a misspelt role shows up as wrong values and not as
// a crash.
QStringList column(QAbstractItemModel* model, const QByteArray& role)
{
    const int roleId = model->roleNames().key(role);
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row) values.append(model->index(row, 0).data(roleId).toString());
    return values;
}

// The rail as the user reads it: the label (or category name), "*" on the selected entry.
QStringList rail(QAbstractItemModel* model)
{
    QStringList entries;
    const QHash<int, QByteArray> roles = model->roleNames();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QString key = index.data(roles.key("labelKey")).toString();
        // An empty labelKey falls back to the name, so expected lists mix keys such as
        // home_category_all with plain category names such as Drama.
        entries.append((key.isEmpty() ? index.data(roles.key("name")).toString() : key) + (index.data(roles.key("selected")).toBool() ? "*" : ""));
    }
    return entries;
}

// The order of the two members matters: world fills the service locator before shell is built, and
// shell is destroyed first, while the controller it was given still exists.
class HomeShellModelTest : public ::testing::Test {
protected:
    // Cache and fetch get the same snapshot, so the outcome does not depend on which of them is
    // applied last. Both answers must be set before world.start(), and drain() lets the load
    // finish before the shell is returned.
    HomeShellModel& startWith(const CatalogSnapshot& snapshot)
    {
        world.cached->answerWith(snapshot);
        world.fetch->answerWith(snapshot);
        world.start();
        shell.setController(world.controller);
        world.drain();
        return shell;
    }
    DesktopSearchModel& search() { return *qobject_cast<DesktopSearchModel*>(shell.search()); }

    testing::ShellWorld world;
    HomeShellModel shell;
};

TEST_F(HomeShellModelTest, TheTopBarShowsEveryTabUntilTheCatalogueSaysOtherwise)
{
    world.cached->answerWith(CatalogSnapshot());
    // Closed before the start, so the load stays pending and the loading state can be observed.
    // The gate opens further down, once that state has been checked.
    world.fetch->gate.closed = true;
    world.start();
    shell.setController(world.controller);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shell.isReady());
    EXPECT_EQ(shell.contentStatus(), QStringLiteral("loading"));
    EXPECT_EQ(shell.contentTabs(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(shell.currentTab(), 0);

    CatalogSnapshot liveOnly;
    liveOnly.liveStreams.append(testing::channel(QStringLiteral("9"), QStringLiteral("News")));
    world.fetch->answerWith(liveOnly);
    // Attached after the loading checks, so it counts only the move from tab 0 to tab 2 that the
    // new catalogue forces.
    QSignalSpy tabChanges(&shell, &HomeShellModel::currentTabChanged);
    world.fetch->gate.open();
    world.drain();
    EXPECT_EQ(shell.contentStatus(), QStringLiteral("loaded"));
    EXPECT_EQ(shell.contentTabs(), QList<int>{2}) << "only TV channels; settings has its own button";
    EXPECT_EQ(shell.currentTab(), 2) << "the selected movies tab gives way to the first visible one, not settings";
    EXPECT_GE(tabChanges.count(), 1);
    shell.selectTab(1);
    EXPECT_EQ(shell.currentTab(), 2) << "a hidden tab picked by its digit ends on the first visible one";
    shell.selectTab(3);
    EXPECT_EQ(shell.currentTab(), 3);
    shell.selectFirstContentTab();
    EXPECT_EQ(shell.currentTab(), 2) << "the logo leads to the first content tab";
}

TEST_F(HomeShellModelTest, EveryTabSwitchEmptiesTheSearchAndTheGridFollowsTheQuery)
{
    startWith(testing::generatedCatalogue(40));
    ContentTabModel* movies = shell.movies();
    ASSERT_NE(movies, nullptr);
    EXPECT_EQ(movies->tileCount(), 40);

    // A picked term applies at once, whereas typed text waits for a pause, so no time has to pass
    // before the checks below.
    search().selectTerm(QStringLiteral("echo"));
    EXPECT_EQ(movies->query(), QStringLiteral("echo"));
    // With 40 generated movies, 12 titles contain Echo: numbers 7, 15, 23, 31 and 39 begin with
    // it, and 32 to 38 have it as their second word. The first title of the unfiltered list begins
    // with Night, so the prefix check below does depend on ranking.
    const QStringList titles = column(movies->tiles(), "title");
    ASSERT_FALSE(titles.isEmpty());
    for (const QString& title : titles) EXPECT_TRUE(title.contains(QStringLiteral("Echo"))) << title.toStdString();
    EXPECT_TRUE(titles.first().startsWith(QStringLiteral("Echo"))) << "prefix matches come first";
    EXPECT_EQ(shell.series()->query(), QStringLiteral("echo")) << "the three tabs share one query";

    shell.selectTab(shell.currentTab());
    EXPECT_EQ(search().fieldText(), QString()) << "also a click on the tab already shown";
    EXPECT_EQ(movies->query(), QString());
    EXPECT_EQ(movies->tileCount(), 40);

    search().selectTerm(QStringLiteral("zzz"));
    EXPECT_EQ(movies->tileCount(), 0);
    shell.selectTab(1);
    EXPECT_EQ(shell.currentTab(), 1);
    EXPECT_EQ(shell.series()->query(), QString());
    // generatedCatalogue makes 12 series whatever number of movies is asked for, so 12 means that
    // the series grid is unfiltered again.
    EXPECT_EQ(shell.series()->tileCount(), 12);
}

TEST_F(HomeShellModelTest, TheRailOffersTheTabsFiltersAndVisibleCategories)
{
    startWith(testing::generatedCatalogue(10));
    ContentTabModel* movies = shell.movies();
    EXPECT_EQ(rail(movies->fixedEntries()),
        (QStringList{"desktop_rail_continue_watching", "desktop_rail_favorites", "desktop_rail_watch_later"}));
    EXPECT_EQ(rail(movies->categoryEntries()), (QStringList{"home_category_all*", "Action", "Drama", "Documentaries about the long history of everything"}));
    EXPECT_EQ(rail(shell.live()->fixedEntries()), (QStringList{"desktop_rail_continue_watching", "desktop_rail_favorites"}))
        << "channels have no watch-later list";

    // Row 0 is the entry for all categories, so row 2 is Drama. Movies with an odd number belong
    // to Drama, which makes 5 of the 10.
    movies->activateCategoryEntry(2);
    EXPECT_EQ(rail(movies->categoryEntries()), (QStringList{"home_category_all", "Action", "Drama*", "Documentaries about the long history of everything"}));
    EXPECT_EQ(movies->tileCount(), 5);
    // The count staying at 5, and not going back to 10, shows that a second tap does not undo the
    // selection.
    movies->activateCategoryEntry(2);
    EXPECT_EQ(movies->tileCount(), 5) << "the selected entry answers a second tap";

    // The key joins the kind and the category id, so movie:2 hides Drama, the entry selected at
    // this moment.
    world.sources.hideCategories({QStringLiteral("movie:2")});
    EXPECT_EQ(rail(movies->categoryEntries()), (QStringList{"home_category_all*", "Action", "Documentaries about the long history of everything"}))
        << "a hidden selected category gives way to all";

    // Row 1 is the favourites filter. Nothing was marked as a favourite, so the grid becomes
    // empty.
    movies->activateFixedEntry(1);
    EXPECT_EQ(rail(movies->fixedEntries()).at(1), QStringLiteral("desktop_rail_favorites*"));
    EXPECT_EQ(movies->tileCount(), 0);
}

TEST_F(HomeShellModelTest, TilesCarryProgressAndOpenTheirDetailScreen)
{
    startWith(testing::generatedCatalogue(4));
    ContentTabModel* movies = shell.movies();
    // Both spies start after the first load, so the resets that filled the grid are not counted.
    QSignalSpy resets(movies->tiles(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(movies->tiles(), &QAbstractItemModel::dataChanged);
    // 300 of 600 gives 0.5, while 599 of 600 counts as watched and gives -1, the same value as for
    // the movies 1000 and 1003 that have no progress at all.
    world.sources.showProgress({testing::progress(QStringLiteral("1001"), StreamType::movie, 300, 600),
        testing::progress(QStringLiteral("1002"), StreamType::movie, 599, 600)});
    EXPECT_EQ(resets.count(), 0) << "the grid keeps its place when only progress changes";
    EXPECT_GE(changes.count(), 1);
    const QStringList progress = column(movies->tiles(), "progress");
    EXPECT_EQ(progress, (QStringList{"-1", "0.5", "-1", "-1"})) << "a movie watched to 99 % shows no bar";

    // Tiles keep the catalogue's order under the default sort, so tile 1 is the second generated
    // movie, with id 1001.
    movies->openTile(1);
    ASSERT_EQ(world.navigation->topRoute(), QStringLiteral("content-detail"));
    const auto params = world.navigation->topPage()->params().value<ContentDetailParams>();
    EXPECT_EQ(params.contentType, QStringLiteral("movie"));
    EXPECT_EQ(itemIdOf(params.item), QStringLiteral("1001"));

    movies->setSortOrder(static_cast<int>(ContentSortOrder::nameAscending));
    EXPECT_FALSE(movies->isDefaultSort());
    EXPECT_EQ(movies->sortOrders().size(), 5);
}

TEST_F(HomeShellModelTest, TheErrorViewsRetryResetsACorruptKeyAndLoadsAgain)
{
    // Set before the start, so that the very first load fails and the shell goes straight to its
    // error state.
    world.accounts->failure = SecureStorageFailure(SecureStorageFailureReason::corruptKey);
    world.start();
    shell.setController(world.controller);
    world.drain();
    ASSERT_EQ(shell.contentStatus(), QStringLiteral("error"));
    EXPECT_EQ(shell.errorMessageKey(), QStringLiteral("home_error_secure_storage_unavailable"));

    // The failure is lifted before the retry, otherwise the second load would end in the same
    // error. The resets counter then tells a retry that cleared the key from one that merely
    // loaded again.
    world.accounts->failure.reset();
    world.fetch->answerWith(testing::generatedCatalogue(3));
    shell.retry();
    ASSERT_TRUE(waitUntil([&] { return shell.contentStatus() == QStringLiteral("loaded"); }));
    EXPECT_EQ(world.accounts->resets, 1) << "a plain reload would never clear the corrupt key";
}

} // namespace
} // namespace tavelin
