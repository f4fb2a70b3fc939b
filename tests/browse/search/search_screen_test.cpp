/*
 * Shows the search page in a window and checks what appears for typed, picked and unmatched
 * queries. The route is the app's own except for its controller, which is built over fake recent
 * terms, recording analytics and the fixture's scheduler. A test opens the page first, since that
 * creates the controller, then types or clicks and waits until the expected part of the page is
 * shown. Items are found by object name, and the number after searchSection- tells the kind: 1 for
 * movies, 2 for series.
 */
#include "app/browse/search/search_controller.h"
#include "app/browse/search/search_route.h"
#include "tests/browse/detail/browse_screen_fixture.h"
#include "tests/browse/search/recent_terms_fakes.h"
#include "tests/support/recording_analytics.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::channel;
using testing::findItem;
using testing::movie;
using testing::series;
using testing::waitUntil;

// The search screen as the compact home opens it, at a phone's size.
class SearchScreenTest : public testing::BrowseScreenFixture {
protected:
    static constexpr int kWidth = 412;
    static constexpr int kHeight = 892;

    void SetUp() override
    {
        // navigation, scheduler, dialogs and lists are inherited, so the base has to set itself up
        // before they are used.
        BrowseScreenFixture::SetUp();
        RouteEntry page = searchRouteEntry();
        // Replaces the factory of the route and leaves the rest as it is. This must happen before
        // registerRoutes, because the entry is copied into the list passed there.
        page.createController = [this] {
            auto made = std::make_unique<SearchController>(analytics, testing::recentOver(terms), [] { return CategoryVisibilityState(CategoryVisibilityInitial{}); },
                scheduler, lists.world.logger, navigation, dialogs);
            // Noted before ownership moves to the caller, so that tests can reach the controller
            // of the open page.
            controller = made.get();
            return made;
        };
        navigation->registerRoutes({stubRoute(QStringLiteral("home")), stubRoute(QStringLiteral("content-detail")), page});

        // Pairs of colours for the generated posters; the movies go through the four pairs in turn
        // by i % 4.
        const QColor tones[][2] = {{{0xE0, 0x8E, 0x2B}, {0x5A, 0x2A, 0x0E}}, {{0x3B, 0x5B, 0xDB}, {0x12, 0x18, 0x40}},
            {{0x2E, 0x9E, 0x8F}, {0x0C, 0x2E, 0x2A}}, {{0x9C, 0x3B, 0xC8}, {0x2A, 0x0E, 0x3A}}};
        // Ten movies are one more than the nine tiles a section shows, which is what makes the
        // button for all of them appear.
        for (int i = 1; i <= 10; ++i) {
            const QString name = QStringLiteral("Night Train %1").arg(i);
            snapshot.movies.append(movie(QString::number(i), name));
            snapshot.movies.last().cover = poster(name, tones[i % 4][0], tones[i % 4][1], QSize(300, 450));
        }
        // This movie and the series "Lighthouse" do not contain "night", so that query finds 10
        // movies and one series. They also have no cover, unlike the others.
        snapshot.movies.append(movie(QStringLiteral("20"), QStringLiteral("Harbour Lights")));
        snapshot.series = {series(QStringLiteral("s1"), QStringLiteral("Night Shift")), series(QStringLiteral("s2"), QStringLiteral("Lighthouse"))};
        snapshot.series[0].cover = poster(QStringLiteral("Night Shift"), tones[2][0], tones[2][1], QSize(300, 450));
        snapshot.liveStreams = {channel(QStringLiteral("c1"), QStringLiteral("Night News 24"))};
        snapshot.liveStreams[0].iconUrl = poster(QStringLiteral("NN24"), QColor(0xD3, 0x2F, 0x2F), QColor(0x7B, 0x1F, 0x1F), QSize(300, 300));
    }

    // Gives nullptr when the window cannot be opened, so callers check the result before going on.
    // controller is null until this has run.
    QQuickItem* openPage()
    {
        if (!openWindow(kWidth, kHeight)) return nullptr;
        return push(SearchController::kRoute, QVariant::fromValue(SearchPageParams{0, snapshot}), QStringLiteral("searchPage"));
    }
    // Adds to what the field already holds. The ASSERT leaves only this helper, so the calling
    // test continues after a missing field.
    void type(const QString& text)
    {
        QQuickItem* field = find(QStringLiteral("searchPageInput"));
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus();
        window->requestActivate();
        if (QTest::qWaitForWindowActive(window)) {
            // toLatin1 turns a character outside Latin-1 into 0, so the typed terms have to stay
            // within that range.
            for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
        } else {
            // Another window of a parallel run holds the keyboard: the
            // field's edit goes to the controller as typing would send it.
            controller->setFieldText(field->property("text").toString() + text);
        }
        // Moves past the pause of 200 ms, so the search for the typed text has been triggered when
        // this returns.
        scheduler->advance(200ms);
        QCoreApplication::processEvents();
    }
    // Tiles are named with consecutive numbers from 0, so the first name not found is the count. A
    // section that is absent counts as 0.
    int tileCount(const QString& section) const
    {
        QQuickItem* box = find(section);
        int count = 0;
        while (box && findItem(box, QStringLiteral("searchTile-") + QString::number(count))) ++count;
        return count;
    }
    QString textOf(QQuickItem* root, const QString& name) const
    {
        QQuickItem* item = findItem(root, name);
        // The placeholder makes a missing item show up as a readable mismatch in the comparison,
        // not as a null access.
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    void keepPicture(const QString& state) { keep(QStringLiteral("search"), state); }

    CatalogSnapshot snapshot;
    std::shared_ptr<testing::RecentTermsStore> terms = std::make_shared<testing::RecentTermsStore>();
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    // Belongs to the page that navigation holds; the factory in SetUp fills it in.
    SearchController* controller = nullptr;
};

TEST_F(SearchScreenTest, ResultsComeInSectionsOfNineWithAWayToAllAndAQueryWithoutResultsSaysSo)
{
    ASSERT_NE(openPage(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("searchStart")); }));
    EXPECT_EQ(textOf(find(QStringLiteral("searchStart")), QStringLiteral("searchMessage")),
        QStringLiteral("Type to search movies, series and channels"));
    keepPicture(QStringLiteral("start"));

    type(QStringLiteral("night"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("searchResults")); }));
    QQuickItem* movies = find(QStringLiteral("searchSection-1"));
    ASSERT_NE(movies, nullptr);
    // The title gives the number of all hits, 10, while the section shows 9 tiles until the button
    // is used.
    EXPECT_EQ(textOf(movies, QStringLiteral("searchSectionTitle")), QStringLiteral("Movies (10)"));
    EXPECT_EQ(tileCount(QStringLiteral("searchSection-1")), 9);
    EXPECT_EQ(textOf(find(QStringLiteral("searchSection-2")), QStringLiteral("searchSectionTitle")), QStringLiteral("Series (1)"));
    EXPECT_TRUE(findItem(movies, QStringLiteral("searchShowAll"))->isVisible());
    EXPECT_EQ(findItem(movies, QStringLiteral("searchShowAll"))->property("label").toString(), QStringLiteral("Show all 10"));
    // The series section has the button too, but keeps it invisible because its single hit is
    // already shown.
    EXPECT_FALSE(findItem(find(QStringLiteral("searchSection-2")), QStringLiteral("searchShowAll"))->isVisible());
    keepPicture(QStringLiteral("results"));

    // The button sets the scope to movies, which lifts the limit of nine and removes the other
    // sections.
    click(findItem(movies, QStringLiteral("searchShowAll")));
    ASSERT_TRUE(waitUntil([&] { return controller->scope() == SearchScope::movies; }));
    ASSERT_TRUE(waitUntil([&] { return tileCount(QStringLiteral("searchSection-1")) == 10; }));
    EXPECT_EQ(find(QStringLiteral("searchSection-2")), nullptr) << "only the chosen kind";
    keepPicture(QStringLiteral("movies-scope"));

    // Without this the new letters would be added to "night", since type() does not empty the
    // field.
    controller->clearField();
    type(QStringLiteral("zzz"));
    // "zzz" has no hit in any kind, which leads to this view. A query with hits in another kind
    // leads to searchScopeEmpty, as the next test shows.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("searchNoResults")); }));
    EXPECT_EQ(textOf(find(QStringLiteral("searchNoResults")), QStringLiteral("searchMessage")), QStringLiteral("No results for “zzz”"));
    EXPECT_FALSE(shown(QStringLiteral("searchResults")));
    keepPicture(QStringLiteral("no-results"));
    // Also fails the test when the page loaded and behaved as expected but warnings were collected
    // on the way.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(SearchScreenTest, AChosenKindWithoutResultsKeepsTheChipsAndATileOpensItsDetail)
{
    ASSERT_NE(openPage(), nullptr) << warnings.join('\n').toStdString();
    type(QStringLiteral("lighthouse"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("searchResults")); }));
    // Chip 1 limits the page to movies, where "lighthouse" finds nothing although one series
    // matches. The chips have to stay visible, or there would be no way back to that series.
    click(find(QStringLiteral("searchChip-1")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("searchScopeEmpty")); }));
    EXPECT_TRUE(shown(QStringLiteral("searchChips")));
    EXPECT_EQ(textOf(find(QStringLiteral("searchScopeEmpty")), QStringLiteral("searchMessage")), QStringLiteral("No results for “lighthouse”"));

    // Chip 0 lifts the limit, and the series section returns with its one tile.
    click(find(QStringLiteral("searchChip-0")));
    ASSERT_TRUE(waitUntil([&] { return tileCount(QStringLiteral("searchSection-2")) == 1; }));
    click(findItem(find(QStringLiteral("searchSection-2")), QStringLiteral("searchTile-0")));
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("content-detail"); }));
    const auto params = navigation->topPage()->params().value<ContentDetailParams>();
    EXPECT_EQ(params.contentType, QStringLiteral("series"));
    EXPECT_EQ(std::get<Series>(params.item).seriesId, QStringLiteral("s2"));
}

TEST_F(SearchScreenTest, StoredTermsShowAsRecentSearchesAndAPickedOneIsSearched)
{
    // Stored before the page opens, because the controller picks up the recent terms when it is
    // built.
    terms->stored = terms->stored.withTerm(QStringLiteral("harbour")).withTerm(QStringLiteral("night news"));
    ASSERT_NE(openPage(), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("searchRecent")); }));
    keepPicture(QStringLiteral("recent"));

    QQuickItem* list = find(QStringLiteral("searchRecentTerms"));
    ASSERT_NE(list, nullptr);
    // The view may appear before its list is filled, so the two entries are waited for separately.
    ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() == 2; }));
    // Calls the method by name through Qt's meta-object system, so it has to remain invokable as
    // pickRecentTerm with one QString; a rename would be noticed here only at run time.
    QMetaObject::invokeMethod(controller, "pickRecentTerm", Q_ARG(QString, QStringLiteral("harbour")));
    // The field takes the term at once, but the results are due only after the same pause as for
    // typing. "harbour" then finds the one movie "Harbour Lights".
    scheduler->advance(200ms);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("searchResults")); }));
    EXPECT_EQ(find(QStringLiteral("searchPageInput"))->property("text").toString(), QStringLiteral("harbour")) << "the field shows the term";
    EXPECT_EQ(textOf(find(QStringLiteral("searchSection-1")), QStringLiteral("searchSectionTitle")), QStringLiteral("Movies (1)"));
}

} // namespace
} // namespace tavelin
