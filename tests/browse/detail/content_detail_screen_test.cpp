/*
 * Runs the app's content detail page over scripted lookups and checks its QML items, the view
 * behind it and the parameters handed to the player. Tests open the page for a film, a series or a
 * channel, in a wide or a phone-sized window. Home and player are stub pages, so a press on play
 * is judged by the parameters of the route on top. Tests that visit several pages pop back to home
 * and advance the manual scheduler before pushing the next one. A second fixture adds TVs and a
 * service double, to follow a play request from the button to the TV.
 */
#include "app/browse/detail/content_detail_route.h"
#include "app/browse/detail/content_detail_view.h"
#include "app/browse/detail/content_details_controller.h"
#include "app/kit/config/feature_flags.h"
#include "tests/browse/detail/browse_screen_fixture.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/remote_play_world.h"

#include <QPointer>

namespace tavelin {
namespace {

using testing::channel;
using testing::episode;
using testing::findItem;
using testing::movie;
using testing::progress;
using testing::ScriptedLookup;
using testing::series;
using testing::waitUntil;

// The lookups are shared between this fixture and the controller's services. A test can therefore
// replace an answer, or hold one back with a gate, after the route has been registered and between
// two pages.
class ContentDetailScreenTest : public testing::BrowseScreenFixture {
protected:
    void SetUp() override
    {
        BrowseScreenFixture::SetUp();
        // The real page of the route, over a controller with scripted details.
        RouteEntry detail = contentDetailRouteEntry();
        // Only the controller factory of the app's route entry is replaced; the rest of the entry
        // stays as contentDetailRouteEntry built it.
        detail.createController = [this] {
            auto made = std::make_unique<ContentDetailsController>(
                [this] {
                    ContentDetailsController::Services services;
                    // A new model for each set of services keeps page state such as the scroll
                    // offset from carrying over. The lists below are the fixture's own, so a
                    // change made on one page is there for the next.
                    services.model = std::make_shared<ContentDetailsModel>();
                    services.favorites = lists.favorites;
                    services.watchLater = lists.watchLater;
                    services.continueWatching = lists.continueWatching;
                    services.getSelectedAccount = lists.world.getSelectedAccount;
                    services.getMovieDetails = movieDetails;
                    services.getSeriesDetails = seriesDetails;
                    services.getEpg = guide;
                    // Opens nothing outside the test and reports that the address was not opened.
                    services.openUrl = [](QString) -> QCoro::Task<bool> { co_return false; };
                    return services;
                },
                analytics, lists.world.logger, navigation, dialogs);
            // A borrowed pointer to the controller made last. Ownership goes to the caller with
            // the return, so use this only while that controller's page is up.
            controller = made.get();
            return made;
        };
        // Home is what openWindow pushes and waits for, and player receives the play presses, so
        // both are needed beside the page under test.
        navigation->registerRoutes({stubRoute(QStringLiteral("home")), stubRoute(QStringLiteral("player")), detail});
    }

    // Call this once in a test, because it loads the window; further pages in the same test go
    // through push. Null means that either the window or the page did not come up.
    QQuickItem* openDetail(const CatalogItem& item, int width = 1280, int height = 820)
    {
        if (!openWindow(width, height)) return nullptr;
        return push(QStringLiteral("content-detail"), QVariant::fromValue(ContentDetailParams::of(item, std::nullopt)),
            QStringLiteral("contentDetailPage"));
    }
    // Read from the current page on each call, because the view belongs to that page. Null when no
    // page is shown.
    ContentDetailView* view() const
    {
        return currentPage() ? currentPage()->property("view").value<ContentDetailView*>() : nullptr;
    }
    QStringList episodeLabels() const
    {
        QStringList labels;
        // Stops at the first index without a card, so the cards must be numbered from 0 without
        // gaps. The labels come out in index order, which lets one comparison check both the texts
        // and their order.
        for (int i = 0; auto* card = find(QStringLiteral("episodeCard-") + QString::number(i)); ++i) {
            labels.append(findItem(card, QStringLiteral("episodeLabel"))->property("text").toString());
        }
        return labels;
    }
    // Empty until the player route is on top, so it can be polled in waitUntil after a play press.
    // The parameters are returned as a copy.
    std::optional<PlayerPageParams> playerParams() const
    {
        if (navigation->topRoute() != QStringLiteral("player")) return std::nullopt;
        return navigation->topPage()->params().value<PlayerPageParams>();
    }

    Movie film()
    {
        // No backdrop is set here. The wide test relies on this to see the poster used instead,
        // and the compact test to tell the film it passes in from the one the lookup returns.
        Movie dune = movie(QStringLiteral("42"), QStringLiteral("Dune"), QStringLiteral("1"), 7.8);
        dune.cover = poster(QStringLiteral("Dune"), QColor(0xC2, 0x7C, 0x3A), QColor(0x2B, 0x17, 0x0C));
        // The year shown among the meta items and the year given to the player, 2021, both have to
        // be taken from this full date.
        dune.releaseDate = QStringLiteral("2021-09-15");
        dune.genre = QStringLiteral("Science fiction");
        dune.director = QStringLiteral("Denis Villeneuve");
        dune.description = QStringLiteral("A noble family becomes embroiled in a war for control over the galaxy's most valuable asset.");
        dune.cast = QStringLiteral("Timothée Chalamet, Rebecca Ferguson, Zendaya");
        return dune;
    }
    // A series whose second season is stored before its first, and whose
    // episodes are stored out of order.
    Series show()
    {
        Series s = series(QStringLiteral("77"), QStringLiteral("The Lighthouse Keepers"));
        s.cover = poster(QStringLiteral("Lighthouse"), QColor(0x1E, 0x5F, 0x8C), QColor(0x0B, 0x14, 0x26));
        s.backdropPath = poster(QStringLiteral("Lighthouse backdrop"), QColor(0x2F, 0x80, 0xA8), QColor(0x0B, 0x14, 0x26), QSize(1280, 720));
        s.releaseDate = QStringLiteral("2019");
        s.genre = QStringLiteral("Drama");
        s.rating = 8.4;
        s.description = QStringLiteral("Two keepers, one island and a light that must never go out.");
        // Each id spells out season and number, 103 being the third episode of season 1, so the
        // expected orders in the tests can be read from the ids alone.
        QList<Episode> second = {episode(QStringLiteral("201"), 2, 1), episode(QStringLiteral("202"), 2, 2)};
        QList<Episode> first = {episode(QStringLiteral("103"), 1, 3), episode(QStringLiteral("101"), 1, 1), episode(QStringLiteral("102"), 1, 2),
            episode(QStringLiteral("104"), 1, 4)};
        for (Episode& e : first) e.thumbnailUrl = poster(QStringLiteral("Still ") + e.id, QColor(0x44, 0x66, 0x88), QColor(0x11, 0x22, 0x33), QSize(640, 360));
        // Storing season 2 first means that a page listing seasons 1 and 2 in that order must have
        // sorted them. Within season 1 the stored order is 103, 101, 102, 104, which differs from
        // the episode order on purpose of the order checks.
        s.seasonEpisodes.insertOrAssign(2, second);
        s.seasonEpisodes.insertOrAssign(1, first);
        return s;
    }
    LiveStream newsChannel()
    {
        LiveStream news = channel(QStringLiteral("5"), QStringLiteral("TRT HABER HD"));
        // Differs from the channel's name, so a check for "Haber 24" proves that the display name
        // is the one used.
        news.displayName = QStringLiteral("Haber 24");
        news.iconUrl = poster(QStringLiteral("H24"), QColor(0xD3, 0x2F, 0x2F), QColor(0x7B, 0x1F, 0x1F), QSize(400, 400));
        news.channelId = QStringLiteral("haber24.tr");
        return news;
    }
    // Start and end are minutes from now, negative for the past: -15 and 20 make a programme that
    // began a quarter of an hour ago and runs for another twenty minutes, while -600 and -540 make
    // one that ended nine hours ago.
    static EpgProgram programme(const QString& title, int startMinutes, int endMinutes)
    {
        // Taken from the system clock and not from the fixture's manual clock, so advancing the
        // scheduler does not move a programme.
        const Instant now = systemClock()->now();
        EpgProgram p;
        p.title = title;
        p.description = QStringLiteral("About ") + title.toLower() + QStringLiteral(".");
        p.startTime = now.addSeconds(startMinutes * 60LL);
        p.endTime = now.addSeconds(endMinutes * 60LL);
        return p;
    }
    void answerGuide(QList<EpgProgram> programmes)
    {
        // The list is captured by copy, since the lookup calls this after answerGuide has
        // returned. The request is ignored: whichever channel asks gets this guide.
        guide->answer = [programmes](const EpgRequest&) {
            EpgData data;
            data.channelId = QStringLiteral("haber24.tr");
            data.hasEpgData = true;
            data.programs = programmes;
            return Result<EpgData>::success(data);
        };
    }

    std::shared_ptr<ScriptedLookup<DetailsRequest, Movie>> movieDetails = std::make_shared<ScriptedLookup<DetailsRequest, Movie>>();
    std::shared_ptr<ScriptedLookup<DetailsRequest, Series>> seriesDetails = std::make_shared<ScriptedLookup<DetailsRequest, Series>>();
    std::shared_ptr<ScriptedLookup<EpgRequest, EpgData>> guide = std::make_shared<ScriptedLookup<EpgRequest, EpgData>>();
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    ContentDetailsController* controller = nullptr;
};

TEST_F(ContentDetailScreenTest, TheHeroTakesSixtyTwoPercentOfTheWindowWithinItsBounds)
{
    const Movie dune = film();
    movieDetails->answer = [dune](const DetailsRequest&) { return Result<Movie>::success(dune); };
    ASSERT_NE(openDetail(dune, 1280, 1000), nullptr) << warnings.join('\n').toStdString();
    QQuickItem* hero = find(QStringLiteral("detailHero"));
    ASSERT_NE(hero, nullptr);
    // 62 % of 1000 is 620 and of 800 is 496, while 600 would give 372 and is raised to the lower
    // bound of 420. The window already opens at 1000, and each later height expects a different
    // result from the one before, so a wait cannot succeed on the previous value.
    for (const auto& [windowHeight, heroHeight] : std::vector<std::pair<int, double>>{{1000, 620}, {600, 420}, {800, 496}}) {
        window->resize(1280, windowHeight);
        EXPECT_TRUE(waitUntil([&] { return hero->height() == heroHeight; })) << windowHeight << " gives " << hero->height();
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ContentDetailScreenTest, AFilmShowsItsTextsAndNoBackdropWhileItsDetailsLoad)
{
    Movie dune = film();
    // Holds the answer back, so the page stays in its loading state until the gate is opened. What
    // it shows meanwhile can only come from the item passed with the route.
    movieDetails->gate.closed = true;
    movieDetails->answer = [dune](const DetailsRequest&) { return Result<Movie>::success(dune); };
    ASSERT_NE(openDetail(dune), nullptr) << warnings.join('\n').toStdString();

    ASSERT_TRUE(view()->loading());
    EXPECT_FALSE(shown(QStringLiteral("backdropBox"))) << "no poster in place of a backdrop that may still come";
    EXPECT_EQ(find(QStringLiteral("detailTitle"))->property("text").toString(), QStringLiteral("Dune"));
    EXPECT_EQ(view()->metaItems(), QStringList({QStringLiteral("2021"), QStringLiteral("Science fiction"), QStringLiteral("Denis Villeneuve")}));
    EXPECT_EQ(view()->ratingText(), QStringLiteral("7.8"));
    EXPECT_EQ(find(QStringLiteral("detailCast"))->property("text").toString(), QStringLiteral("Cast: Timothée Chalamet, Rebecca Ferguson, Zendaya"));
    EXPECT_EQ(find(QStringLiteral("playButton"))->property("label").toString(), QStringLiteral("Play"));
    EXPECT_TRUE(find(QStringLiteral("playButton"))->hasActiveFocus()) << "Play takes the keyboard focus";

    movieDetails->gate.open();
    ASSERT_TRUE(waitUntil([&] { return !view()->loading(); }));
    EXPECT_TRUE(shown(QStringLiteral("backdropBox"))) << "without a backdrop of its own the loaded film shows its poster";
    // The film has no backdrop, so the view falls back to the cover, but only after loading has
    // ended and no backdrop can arrive any more.
    EXPECT_EQ(view()->backdropUrl(), dune.cover);
    EXPECT_FALSE(shown(QStringLiteral("channelSchedule")));
    EXPECT_FALSE(shown(QStringLiteral("seriesSection")));
    keep(QStringLiteral("content-detail"), QStringLiteral("film"));

    // Enter on the focused Play opens the player with the film alone.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return playerParams().has_value(); }));
    EXPECT_EQ(playerParams()->contentType, QStringLiteral("movie"));
    // Fatal, because the next check indexes into the queue.
    ASSERT_EQ(playerParams()->queue.size(), 1);
    EXPECT_EQ(playerParams()->queue[0].id, QStringLiteral("42"));
    EXPECT_EQ(playerParams()->year, 2021);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ContentDetailScreenTest, TheActionRowOffersWhatTheItemAndTheListsAllow)
{
    // What each item should offer: toggles is the expected visibility of the favourite toggle, and
    // watchLater that of the watch-later toggle. They differ for a channel with an id, which can
    // be a favourite but cannot be put on the watch-later list.
    struct Case {
        const char* name;
        CatalogItem item;
        bool toggles;
        bool watchLater;
    };
    Movie trailerFilm = film();
    trailerFilm.youtubeTrailer = QStringLiteral("dQw4w9WgXcQ");
    const std::vector<Case> cases = {
        {"film", trailerFilm, true, true},
        {"series", show(), true, true},
        {"channel", newsChannel(), true, false},
        {"channel without id", channel(std::nullopt, QStringLiteral("Unnamed feed")), false, false},
    };
    ASSERT_TRUE(openWindow());
    // The key is built from the stream type and the id of newsChannel, so that channel's favourite
    // toggle has to start switched on.
    lists.showFavorites(QStringList{contentItemKey(StreamType::live, QStringLiteral("5"))});
    // Position and length are in seconds: 6000 is 100 minutes, 1200 of them watched leave 4800,
    // which the page shows as 80 minutes left. The id is the film's, so the other items have no
    // progress.
    lists.showProgress({progress(QStringLiteral("42"), StreamType::movie, 1200, 6000)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(push(QStringLiteral("content-detail"), QVariant::fromValue(ContentDetailParams::of(c.item, std::nullopt)),
                      QStringLiteral("contentDetailPage")),
            nullptr);
        EXPECT_EQ(shown(QStringLiteral("favoriteToggle")), c.toggles);
        EXPECT_EQ(shown(QStringLiteral("watchLaterToggle")), c.watchLater);
        // The film is the one case with a trailer and with stored progress, so this single flag
        // gives the expectation for the trailer button, the history button and the progress line.
        const bool isFilm = std::holds_alternative<Movie>(c.item);
        EXPECT_EQ(shown(QStringLiteral("trailerButton")), isFilm);
        EXPECT_EQ(shown(QStringLiteral("removeFromHistoryButton")), isFilm) << "only the item with progress can be removed from it";
        EXPECT_EQ(shown(QStringLiteral("watchProgressLine")), isFilm);
        // The channel without an id is left out, as its toggle is hidden and has no state to
        // check.
        if (std::holds_alternative<LiveStream>(c.item) && c.toggles) {
            EXPECT_TRUE(find(QStringLiteral("favoriteToggle"))->property("toggled").toBool());
            EXPECT_EQ(find(QStringLiteral("favoriteToggle"))->property("tooltip").toString(), QStringLiteral("Remove from favourites"));
        }
        navigation->popRouteIfPossible();
        ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("home"); }));
        // Navigation runs on manual time, so whatever the pop has scheduled waits until the clock
        // is moved. This lets it finish before the next page is pushed.
        scheduler->advance(Milliseconds(1000));
    }

    // The progress line of the film: 80 of 100 minutes left; a toggle follows its list.
    ASSERT_NE(push(QStringLiteral("content-detail"), QVariant::fromValue(ContentDetailParams::of(trailerFilm, std::nullopt)),
                  QStringLiteral("contentDetailPage")),
        nullptr);
    EXPECT_EQ(find(QStringLiteral("timeLeftText"))->property("text").toString(), QStringLiteral("80 min left"));
    EXPECT_EQ(find(QStringLiteral("playButton"))->property("label").toString(), QStringLiteral("Resume"));
    click(find(QStringLiteral("watchLaterToggle")));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("watchLaterToggle"))->property("toggled").toBool(); }));
    // Waited for separately from the toggle, because the row in the table may arrive after the
    // button has already changed.
    EXPECT_TRUE(waitUntil([&] { return lists.world.watchLaterTable->rows.size() == 1; }));
    click(find(QStringLiteral("removeFromHistoryButton")));
    // Removing the progress must reach everything that depends on it: the button and the line
    // disappear, and the play button goes from Resume back to Play.
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("removeFromHistoryButton")); }));
    EXPECT_FALSE(shown(QStringLiteral("watchProgressLine")));
    EXPECT_EQ(find(QStringLiteral("playButton"))->property("label").toString(), QStringLiteral("Play"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ContentDetailScreenTest, ASeriesListsTheSelectedSeasonInStoredOrderAcrossThreeColumns)
{
    const Series lighthouse = show();
    seriesDetails->answer = [lighthouse](const DetailsRequest&) { return Result<Series>::success(lighthouse); };
    // Progress is on episode 102 of series 77, at 600 of 2400 seconds. In stored order that
    // episode is the third card, so only card index 2 is expected to show progress, and the series
    // as a whole offers Resume.
    lists.showProgress({progress(QStringLiteral("102"), StreamType::series, 600, 2400, QStringLiteral("77"))});
    // 1 296 px of window leave the grid 1 200 px between its 48 px margins.
    ASSERT_NE(openDetail(lighthouse, 1296, 1000), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return !view()->loading(); }));

    EXPECT_EQ(view()->seasons(), QVariantList({1, 2}));
    EXPECT_TRUE(find(QStringLiteral("seasonChip-1"))->property("selected").toBool()) << "the smallest season first";
    ASSERT_TRUE(waitUntil([&] { return episodeLabels().size() == 4; })) << episodeLabels().join(u'|').toStdString();
    // The leading number is the position in the list and not the episode's own number, so episode
    // 103, stored first, is labelled 1.
    EXPECT_EQ(episodeLabels(), QStringList({QStringLiteral("1. Episode 103"), QStringLiteral("2. Episode 101"), QStringLiteral("3. Episode 102"),
                                   QStringLiteral("4. Episode 104")}));
    EXPECT_EQ(find(QStringLiteral("episodeGrid"))->property("columns").toInt(), 3);
    QQuickItem* firstCard = find(QStringLiteral("episodeCard-0"));
    // Three columns have two gaps of 16 px between them: 1200 less 32, divided by 3, is about
    // 389.33 px.
    EXPECT_NEAR(firstCard->width(), (1200.0 - 32) / 3, 0.01);
    EXPECT_EQ(find(QStringLiteral("episodeCard-3"))->mapToScene({0, 0}).x(), firstCard->mapToScene({0, 0}).x()) << "the fourth starts a row";
    EXPECT_TRUE(findItem(find(QStringLiteral("episodeCard-2")), QStringLiteral("episodeProgress"))->isVisible());
    EXPECT_FALSE(findItem(find(QStringLiteral("episodeCard-0")), QStringLiteral("episodeProgress"))->isVisible());
    EXPECT_EQ(find(QStringLiteral("playButton"))->property("label").toString(), QStringLiteral("Resume"));
    keep(QStringLiteral("content-detail"), QStringLiteral("series-seasons"));

    click(find(QStringLiteral("seasonChip-2")));
    // Compares the whole list, as cards of the first season may still be there right after the
    // click; the wait ends when exactly the two new ones remain.
    ASSERT_TRUE(waitUntil([&] { return episodeLabels() == QStringList({QStringLiteral("1. Episode 201"), QStringLiteral("2. Episode 202")}); }))
        << episodeLabels().join(u'|').toStdString();
    EXPECT_TRUE(find(QStringLiteral("seasonChip-2"))->property("selected").toBool());

    // A card plays its episode within every episode of the series, in episode order.
    click(find(QStringLiteral("episodeCard-1")));
    ASSERT_TRUE(waitUntil([&] { return playerParams().has_value(); }));
    EXPECT_EQ(playerParams()->contentType, QStringLiteral("series"));
    EXPECT_EQ(playerParams()->seriesId, QStringLiteral("77"));
    EXPECT_EQ(playerParams()->collectionTitle, QStringLiteral("The Lighthouse Keepers"));
    // A named copy: looping over a member of the returned temporary would read it after it is gone.
    const std::optional<PlayerPageParams> params = playerParams();
    QStringList ids;
    for (const PlayerQueueItem& item : params->queue) ids.append(item.id);
    // The queue is sorted by season and episode even though the grid keeps the stored order. The
    // second card of season 2 is episode 202, which comes after the four of season 1 and episode
    // 201, so playback starts at index 5.
    EXPECT_EQ(ids, QStringList({QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("104"), QStringLiteral("201"),
                       QStringLiteral("202")}));
    EXPECT_EQ(playerParams()->startIndex, 5);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ContentDetailScreenTest, AChannelScheduleMarksTheProgrammeOnNow)
{
    // Given out of order, with one programme already over. The page should drop "Morning news" and
    // sort the rest by start: "Headlines" from -15, "Evening news" from 20, "Late debate" from 60.
    // The first of these is on now, so it alone of the two rows checked carries the badge and the
    // progress.
    answerGuide({programme(QStringLiteral("Evening news"), 20, 60), programme(QStringLiteral("Morning news"), -600, -540),
        programme(QStringLiteral("Headlines"), -15, 20), programme(QStringLiteral("Late debate"), 60, 120)});
    ASSERT_NE(openDetail(newsChannel(), 1280, 1000), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("scheduleRow-0")); }));

    EXPECT_TRUE(shown(QStringLiteral("channelLogoBox")));
    EXPECT_FALSE(shown(QStringLiteral("backdropBox")));
    EXPECT_FALSE(shown(QStringLiteral("scheduleEmpty")));
    QStringList titles;
    for (int i = 0; auto* row = find(QStringLiteral("scheduleRow-") + QString::number(i)); ++i) titles.append(row->property("title").toString());
    EXPECT_EQ(titles, QStringList({QStringLiteral("Headlines"), QStringLiteral("Evening news"), QStringLiteral("Late debate")}));
    QQuickItem* onNow = find(QStringLiteral("scheduleRow-0"));
    EXPECT_TRUE(findItem(onNow, QStringLiteral("nowBadge"))->isVisible());
    EXPECT_TRUE(findItem(onNow, QStringLiteral("scheduleProgress"))->isVisible());
    EXPECT_FALSE(findItem(find(QStringLiteral("scheduleRow-1")), QStringLiteral("nowBadge"))->isVisible());
    EXPECT_FALSE(findItem(find(QStringLiteral("scheduleRow-1")), QStringLiteral("scheduleProgress"))->isVisible());
    keep(QStringLiteral("content-detail"), QStringLiteral("channel-schedule"));

    click(find(QStringLiteral("playButton")));
    ASSERT_TRUE(waitUntil([&] { return playerParams().has_value(); }));
    EXPECT_EQ(playerParams()->contentType, QStringLiteral("live"));
    ASSERT_EQ(playerParams()->queue.size(), 1);
    // The queue takes the channel's display name as its title, and the guide channel id goes along
    // with it.
    EXPECT_EQ(playerParams()->queue[0].title, QStringLiteral("Haber 24"));
    EXPECT_EQ(playerParams()->queue[0].guideChannelId, QStringLiteral("haber24.tr"));
}

TEST_F(ContentDetailScreenTest, AGuideOfPastProgrammesSaysSoAndAFailedGuideShowsNoSchedule)
{
    // Both programmes have ended. The guide itself was answered, so the section stays, with its
    // empty note and without rows.
    answerGuide({programme(QStringLiteral("Morning news"), -600, -540), programme(QStringLiteral("Noon news"), -300, -240)});
    ASSERT_NE(openDetail(newsChannel()), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("channelSchedule")); }));
    EXPECT_TRUE(shown(QStringLiteral("scheduleEmpty")));
    EXPECT_EQ(find(QStringLiteral("scheduleTitleText"))->property("text").toString(), QStringLiteral("Schedule"));
    EXPECT_EQ(find(QStringLiteral("scheduleRow-0")), nullptr);

    navigation->popRouteIfPossible();
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("home"); }));
    scheduler->advance(Milliseconds(1000));
    // A failed lookup is treated differently from an empty schedule: the whole section has to be
    // absent.
    guide->answer = [](const EpgRequest&) { return Result<EpgData>::failure(QStringLiteral("no guide")); };
    ASSERT_NE(push(QStringLiteral("content-detail"), QVariant::fromValue(ContentDetailParams::of(newsChannel(), std::nullopt)),
                  QStringLiteral("contentDetailPage")),
        nullptr);
    // The section is also absent while the guide is still loading, so the check below means
    // something only once loading has ended.
    ASSERT_TRUE(waitUntil([&] { return !view()->loading(); }));
    EXPECT_FALSE(shown(QStringLiteral("channelSchedule")));
}

// A phone-wide window shows the compact page over the same view: the header
// fades as the body scrolls, two columns of episodes, and a channel's next
// day without the programme on now.
TEST_F(ContentDetailScreenTest, ANarrowWindowShowsTheCompactPage)
{
    const QSize phone(412, 892);
    Movie dune = film();
    dune.backdropPath = poster(QStringLiteral("Dune backdrop"), QColor(0xC2, 0x7C, 0x3A), QColor(0x2B, 0x17, 0x0C), QSize(1280, 720));
    movieDetails->gate.closed = true;
    movieDetails->answer = [dune](const DetailsRequest&) { return Result<Movie>::success(dune); };
    // The page is given the film without a backdrop, while the lookup returns dune, which has one.
    // A header that shows the backdrop later on proves that the loaded details replaced the item
    // passed in.
    ASSERT_NE(openDetail(film(), phone.width(), phone.height()), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("compactDetailLoading")); }));
    EXPECT_FALSE(shown(QStringLiteral("detailHero"))) << "the wide page stays hidden";
    EXPECT_FALSE(shown(QStringLiteral("compactHeader"))) << "no poster while the details may bring a backdrop";
    EXPECT_FALSE(shown(QStringLiteral("compactTitle"))) << "only the progress indicator while loading";
    movieDetails->gate.open();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("compactTitle")) && shown(QStringLiteral("compactHeader")); }));
    EXPECT_EQ(view()->compactHeaderUrl(), *dune.backdropPath);
    EXPECT_EQ(find(QStringLiteral("compactTitle"))->property("text").toString(), QStringLiteral("Dune"));
    EXPECT_EQ(find(QStringLiteral("compactCast"))->property("text").toString(), QStringLiteral("Cast: Timothée Chalamet, Rebecca Ferguson, Zendaya"));
    // 45 % of 892 is 401.4; the tolerance of one pixel allows for rounding in the layout.
    EXPECT_NEAR(find(QStringLiteral("compactTitle"))->mapToScene({0, 0}).y(), 0.45 * phone.height(), 1);
    EXPECT_TRUE(shown(QStringLiteral("compactFavoriteToggle")));
    EXPECT_TRUE(shown(QStringLiteral("compactWatchLaterToggle")));
    EXPECT_FALSE(shown(QStringLiteral("compactSeriesSection")));
    EXPECT_FALSE(shown(QStringLiteral("compactSchedule")));
    keep(QStringLiteral("compact-detail"), QStringLiteral("film"));

    // The body's offset goes through the page's state; the header follows it.
    QQuickItem* body = find(QStringLiteral("compactDetailBody"));
    body->setProperty("contentY", 50);
    // Waits for the offset to arrive in the model before looking at the header, because the
    // opacity follows the state and not the scrolled item directly.
    ASSERT_TRUE(waitUntil([&] { return controller->services()->model->state().scrollOffset == 50; }));
    // A quarter of the opacity gone after 50 px fits a fade over 200 px, so the 240 px set next
    // lies beyond its end and must give exactly 0.
    EXPECT_NEAR(find(QStringLiteral("compactHeader"))->opacity(), 0.75, 1e-9);
    body->setProperty("contentY", 240);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("compactHeader"))->opacity() == 0; }));
    // Back to the top, since click aims at an item's place in the window and the buttons below
    // have to be inside it.
    body->setProperty("contentY", 0);

    click(find(QStringLiteral("compactWatchLaterToggle")));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("compactWatchLaterToggle"))->property("selected").toBool(); }));
    EXPECT_TRUE(waitUntil([&] { return lists.world.watchLaterTable->rows.size() == 1; }));
    click(find(QStringLiteral("compactPlayButton")));
    ASSERT_TRUE(waitUntil([&] { return playerParams().has_value(); }));
    EXPECT_EQ(playerParams()->queue[0].id, QStringLiteral("42"));
    navigation->popRouteIfPossible();
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("content-detail"); }));
    // The navigator takes no clicks while its transition runs.
    ASSERT_TRUE(waitUntil([&] { return !window->findChild<QQuickItem*>(QStringLiteral("navigator"))->property("busy").toBool(); }));
    click(find(QStringLiteral("compactBackButton")));
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("home"); }));
    scheduler->advance(Milliseconds(1000));

    // A series: its seasons as chips, the episodes two by two in stored order.
    const Series lighthouse = show();
    seriesDetails->answer = [lighthouse](const DetailsRequest&) { return Result<Series>::success(lighthouse); };
    ASSERT_NE(push(QStringLiteral("content-detail"), QVariant::fromValue(ContentDetailParams::of(lighthouse, std::nullopt)),
                  QStringLiteral("contentDetailPage")),
        nullptr);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("compactEpisode-3")) != nullptr; }));
    QQuickItem* first = find(QStringLiteral("compactEpisode-0"));
    // Of 412 px, 32 go to the side margins and 12 to the gap, which leaves 368 for two tiles of
    // 184 px. At a ratio of 0.75 each is about 245.33 px high.
    EXPECT_NEAR(first->width(), (phone.width() - 32 - 12) / 2.0, 0.01);
    EXPECT_NEAR(first->height(), first->width() / 0.75, 0.01);
    EXPECT_EQ(find(QStringLiteral("compactEpisode-2"))->mapToScene({0, 0}).x(), first->mapToScene({0, 0}).x()) << "the third starts a row";
    EXPECT_EQ(findItem(first, QStringLiteral("episodeTileLabel"))->property("text").toString(), QStringLiteral("1. Episode 103"));
    EXPECT_FALSE(findItem(first, QStringLiteral("nowPlayingOverlay"))->isVisible()) << "never selected here";
    keep(QStringLiteral("compact-detail"), QStringLiteral("series"));
    // Scrolled to the seasons: what follows is below the fold of a phone.
    find(QStringLiteral("compactDetailBody"))->setProperty("contentY", find(QStringLiteral("compactSeriesSection"))->y() - 100);
    click(find(QStringLiteral("compactSeasonChip-2")));
    // Season 1 has four tiles and season 2 has two, so the third tile gone with the second present
    // means that the new season has replaced the old one.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("compactEpisode-2")) == nullptr && find(QStringLiteral("compactEpisode-1")); }));
    EXPECT_EQ(view()->selectedSeason(), 2);
    click(find(QStringLiteral("compactEpisode-1")));
    ASSERT_TRUE(waitUntil([&] { return playerParams().has_value(); }));
    // The same index as on the wide page: episode 202 follows the four of season 1 and episode 201
    // in the queue.
    EXPECT_EQ(playerParams()->startIndex, 5);
    navigation->popRouteIfPossible();
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("content-detail"); }));
    scheduler->advance(Milliseconds(1000));
    // Two pages have to be left here, the player and then the detail page, with the clock moved
    // after each pop.
    navigation->popRouteIfPossible();
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("home"); }));
    scheduler->advance(Milliseconds(1000));

    // A channel: what starts within the next day, not what is on now.
    answerGuide({programme(QStringLiteral("Evening news"), 20, 60), programme(QStringLiteral("Headlines"), -15, 20),
        programme(QStringLiteral("Tomorrow's news"), 24 * 60 + 5, 24 * 60 + 60), programme(QStringLiteral("Late debate"), 60, 120)});
    ASSERT_NE(push(QStringLiteral("content-detail"), QVariant::fromValue(ContentDetailParams::of(newsChannel(), std::nullopt)),
                  QStringLiteral("contentDetailPage")),
        nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("compactProgramme-0")); }));
    QStringList titles;
    for (int i = 0; auto* row = find(QStringLiteral("compactProgramme-") + QString::number(i)); ++i) titles.append(row->property("title").toString());
    // "Headlines" has already begun, and "Tomorrow's news" starts five minutes after the 24 hours
    // are over, so both are left out. The other two are sorted by start.
    EXPECT_EQ(titles, QStringList({QStringLiteral("Evening news"), QStringLiteral("Late debate")}));
    EXPECT_FALSE(shown(QStringLiteral("compactWatchLaterToggle"))) << "a channel has no watch-later list";
    EXPECT_NEAR(find(QStringLiteral("compactHeader"))->height(), 0.25 * phone.height(), 0.01);
    // A quarter of 892 makes the header 223 px high, and the title begins at 178.4 px, so it
    // overlaps the lower part of the header. A film's title sits much lower, at 45 % of the
    // height.
    EXPECT_NEAR(find(QStringLiteral("compactTitle"))->mapToScene({0, 0}).y(), 0.2 * phone.height(), 1);
    keep(QStringLiteral("compact-detail"), QStringLiteral("channel"));
    navigation->popRouteIfPossible();
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("home"); }));
    scheduler->advance(Milliseconds(1000));

    // Only the one on now: the section says there is nothing to come.
    answerGuide({programme(QStringLiteral("Headlines"), -15, 20)});
    ASSERT_NE(push(QStringLiteral("content-detail"), QVariant::fromValue(ContentDetailParams::of(newsChannel(), std::nullopt)),
                  QStringLiteral("contentDetailPage")),
        nullptr);
    // The section has to be shown even with nothing to list, as it holds the empty note checked
    // next; the programme on now must not produce a row.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("compactSchedule")); }));
    EXPECT_TRUE(shown(QStringLiteral("compactScheduleEmpty")));
    EXPECT_EQ(find(QStringLiteral("compactProgramme-0")), nullptr);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ContentDetailScreenTest, EscapeTheMouseBackButtonAndTheArrowAllGoBack)
{
    movieDetails->answer = [this](const DetailsRequest&) { return Result<Movie>::success(film()); };
    ASSERT_TRUE(openWindow());
    const QVariant params = QVariant::fromValue(ContentDetailParams::of(film(), std::nullopt));
    // Each way starts from a freshly pushed page and must return home by itself. The mouse back
    // button is pressed over the description text, away from the arrow.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"escape", [this] { QTest::keyClick(window, Qt::Key_Escape); }},
        {"mouse back button", [this] { click(find(QStringLiteral("detailDescription")), Qt::BackButton); }},
        {"arrow", [this] { click(find(QStringLiteral("backButton"))); }},
    };
    for (const auto& [name, goBack] : ways) {
        SCOPED_TRACE(name);
        ASSERT_NE(push(QStringLiteral("content-detail"), params, QStringLiteral("contentDetailPage")), nullptr);
        goBack();
        ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("home"); }));
        // Only home is left, so the press removed the detail page and nothing more.
        EXPECT_EQ(navigation->depth(), 1);
        scheduler->advance(Milliseconds(1000));
    }
}

// The detail pages with play on TV against the service stand-in and fake
// TVs of the same user.
class ContentDetailRemotePlayScreenTest : public ContentDetailScreenTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against services that are not up.
        ASSERT_TRUE(tvWorld.ready());
        ContentDetailScreenTest::SetUp();
        // Has to follow the base SetUp, which resets the locator and would drop these
        // registrations.
        tvWorld.registerIn(ServiceLocator::instance());
    }
    void TearDown() override
    {
        // The pages' controllers go before the stand-in they talk to.
        navigation->releaseAllPages();
        // Objects released with deleteLater are destroyed only when this event is delivered, and
        // no event loop runs here, so it is sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The flags are shared by the whole process, and one of the tests switches remote play
        // off.
        FeatureFlags::instance().reset();
        ContentDetailScreenTest::TearDown();
    }
    // Null while the page has no such button, so callers check for that before asking whether it
    // is visible.
    QQuickItem* tvButton() const { return find(QStringLiteral("playOnTvButton")); }
    QString snackText() const { return find(QStringLiteral("detailSnacks"))->property("currentText").toString(); }

    // As a member of the derived class it is destroyed before the navigation and the engine of the
    // base fixture. TearDown therefore has to release the pages while this still exists.
    testing::RemotePlayWorld tvWorld;
};

TEST_F(ContentDetailRemotePlayScreenTest, AFilmAndAChannelGoToTheOneTvWithAPress)
{
    auto tv = tvWorld.bringUpTv(QStringLiteral("tv-living-room"));
    movieDetails->answer = [this](const DetailsRequest&) { return Result<Movie>::success(film()); };
    ASSERT_NE(openDetail(film()), nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return tvButton() && tvButton()->isVisible(); })) << "shown once the TV is listed";
    EXPECT_EQ(tvButton()->property("label").toString(), QStringLiteral("Play on TV"));
    keep(QStringLiteral("detail-film"), QStringLiteral("play-on-tv"));
    click(tvButton());
    // The TV keeps what it has claimed, so the film is the only entry now and the channel sent
    // later becomes the second and last.
    ASSERT_TRUE(waitUntil([&] { return tv->claimed().size() == 1; }));
    EXPECT_EQ(tv->claimed().first().payload.streamId, QStringLiteral("42"));
    EXPECT_EQ(tv->claimed().first().payload.accountId, testing::RemotePlayWorld::kAccountId);
    EXPECT_TRUE(waitUntil([&] { return snackText() == QStringLiteral("Playing on the TV"); }));
    keep(QStringLiteral("detail-film"), QStringLiteral("play-on-tv-started"));

    navigation->popRouteIfPossible();
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("home"); }));
    scheduler->advance(Milliseconds(1000));
    ASSERT_NE(push(QStringLiteral("content-detail"), QVariant::fromValue(ContentDetailParams::of(newsChannel(), std::nullopt)),
                  QStringLiteral("contentDetailPage")),
        nullptr);
    ASSERT_TRUE(waitUntil([&] { return tvButton() && tvButton()->isVisible(); }));
    keep(QStringLiteral("detail-channel"), QStringLiteral("play-on-tv"));
    click(tvButton());
    ASSERT_TRUE(waitUntil([&] { return tv->claimed().size() == 2; }));
    EXPECT_EQ(tv->claimed().last().payload.type, RemotePlayContentType::live);
    EXPECT_EQ(tv->claimed().last().payload.streamId, QStringLiteral("5"));
    // The title sent to the TV is the display name, as it is for the player's queue.
    EXPECT_EQ(tv->claimed().last().payload.title, QStringLiteral("Haber 24"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ContentDetailRemotePlayScreenTest, WithoutATvOrWithTheSwitchOffThereIsNoButton)
{
    // The guarded pointer turns null when the page item is destroyed, which is how the test later
    // knows that the first page is really gone.
    const QPointer<QQuickItem> firstPage = openDetail(film());
    ASSERT_NE(firstPage, nullptr) << warnings.join('\n').toStdString();
    // A button that is not shown proves nothing before the page has asked for the TVs, so the test
    // waits for that request and lets the answer settle first.
    ASSERT_TRUE(waitUntil([&] { return !tvWorld.standin.requestsTo("/rest/v1/rpc/list_playback_targets").isEmpty(); }));
    tvWorld.settle();
    EXPECT_FALSE(shown(QStringLiteral("playOnTvButton"))) << "no TV on the account";
    navigation->popRouteIfPossible();
    ASSERT_TRUE(waitUntil([&] { return navigation->topRoute() == QStringLiteral("home"); }));
    scheduler->advance(Milliseconds(1000));
    // The page that went, and its button's watch of the TVs, are gone before
    // a TV comes online.
    ASSERT_TRUE(waitUntil([&] { return firstPage.isNull(); }));
    tvWorld.settle();

    auto tv = tvWorld.bringUpTv(QStringLiteral("tv-living-room"));
    // Switched off before the page is pushed, while a TV is online, so the missing button can only
    // be due to the flag.
    FeatureFlags::instance().readFrom(json::object{{"remote_play_enabled", false}});
    // Forgets the first page's request for the TVs, so the last check counts only what the second
    // page sends.
    tvWorld.standin.clearRequests();
    ASSERT_NE(push(QStringLiteral("content-detail"), QVariant::fromValue(ContentDetailParams::of(film(), std::nullopt)),
                  QStringLiteral("contentDetailPage")),
        nullptr);
    tvWorld.settle();
    // With the switch off the button must not exist at all, which is stricter than the check for a
    // hidden one made above without a TV.
    EXPECT_EQ(find(QStringLiteral("playOnTvButton")), nullptr);
    EXPECT_TRUE(tvWorld.standin.requestsTo("/rest/v1/rpc/list_playback_targets").isEmpty()) << "nothing asks for the TVs";
}

} // namespace
} // namespace tavelin
