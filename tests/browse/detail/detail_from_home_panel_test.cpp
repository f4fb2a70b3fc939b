/*
 * Three journeys, for a film, a series and a channel, each take the same path: loadHome() waits
 * for the catalogue, open() goes to the detail page through the home controller, and played()
 * starts the player, keeps its parameters and returns home. SetUp() has to script the panel, the
 * account and the detail route before any of this runs. Replies arrive asynchronously, so each
 * step is awaited with waitUntil, while the navigation lock runs on the home fixture's manual
 * scheduler and has to be advanced by hand.
 */
#include "app/browse/detail/content_details_controller.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "tests/browse/home/home_fixture.h"
#include "tests/catalog/loading/repository_fixture.h"

namespace tavelin {
namespace {

using testing::RecordedRequest;
using testing::ScriptedResponse;
using testing::waitUntil;

// From the home screen to the player against a panel on loopback: the home
// content, the details and the guide all come through the real catalogue
// repository; only the player's page is left out.
class DetailFromHomePanelTest : public testing::CatalogRepositoryFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since everything below builds on its panel, repository and
        // clock.
        CatalogRepositoryFixture::SetUp();
        serveCatalogue();
        // tmdb_id arrives as text and has to reach the player as the number 438631; the year 2021
        // is taken from the release date.
        panel.setHandler(QStringLiteral("get_vod_info"), [](const RecordedRequest&) {
            return ScriptedResponse::json(R"({"info":{"name":"Dune","plot":"Sand everywhere","tmdb_id":"438631","releasedate":"2021-09-15",
                "backdrop_path":["http://art/dune-backdrop.jpg"]},"movie_data":{"stream_id":20,"container_extension":"mkv"}})");
        });
        // Deliberately out of order: season 2 stands before season 1, and episode 2 before episode
        // 1. Only sorting by season and then episode gives the queue 101, 102, 302.
        panel.setHandler(QStringLiteral("get_series_info"), [](const RecordedRequest&) {
            return ScriptedResponse::json(R"({"info":{"name":"Show","cast":"A, B","releaseDate":"2018-02-01"},
                "episodes":{"2":[{"id":"302","season":2,"episode_num":1,"title":"Return","container_extension":"mp4"}],
                            "1":[{"id":"102","season":1,"episode_num":2,"title":"Second","container_extension":"mkv"},
                                 {"id":"101","season":1,"episode_num":1,"title":"Pilot","container_extension":"mkv"}]}})");
        });
        // Turns an offset in minutes into whole epoch seconds on the fixture's clock: 30 becomes
        // 1800 seconds from now, and the microsecond count is divided by 1000000. Being relative,
        // the listings stay around the present whatever the clock says.
        const auto at = [this](int minutes) { return clock->now().addSeconds(minutes * 60LL).microsecondsSinceEpoch() / 1000000; };
        json::array listings;
        // Runs from half an hour ago to half an hour ahead, so it is on air now; Noon starts the
        // moment it ends.
        listings.push_back(json::object{{"title", "Morning"}, {"start_timestamp", at(-30)}, {"stop_timestamp", at(30)}});
        listings.push_back(json::object{{"title", "Noon"}, {"start_timestamp", at(30)}, {"stop_timestamp", at(90)}});
        panel.setReply(QStringLiteral("get_short_epg"), ScriptedResponse::json(serializeJson(json::object{{"epg_listings", listings}})));

        // Changes the list inside the shared accounts object, so the selected-account use case
        // built earlier from the same object sees the panel account.
        home.accounts->accounts = {ProviderAccount(QStringLiteral("acc-1"), QStringLiteral("Panel"), xtream(), Instant::fromUtcFields(2026, 1, 1).value(),
            Instant::fromUtcFields(2026, 1, 2).value())};
        // Has to be replaced before home.start(), so that the home screen loads through the real
        // repository. It shares the selected-account use case with the detail page, which keeps
        // both on the same account.
        home.content = std::make_shared<HomeContentModel>(selected, std::make_shared<GetCachedCatalogUseCase>(repository, logger),
            std::make_shared<LoadCatalogUseCase>(repository, logger), std::make_shared<ResetLocalAccounts>(home.accounts, logger),
            std::make_shared<ActiveAccountHolder>(), logger, std::make_shared<RefreshCatalogUseCase>(repository, logger));
        // The detail route with its controller over the real use cases.
        RouteEntry detail = appRoute(QStringLiteral("content-detail"), QUrl());
        // Called when the route is opened, so each detail page gets a model of its own. The
        // openUrl and dismissMiniPlayer callbacks stay unset here, and play() still reaches the
        // player without them.
        detail.createController = [this] {
            return std::make_unique<ContentDetailsController>(
                [this] {
                    ContentDetailsController::Services services;
                    services.model = std::make_shared<ContentDetailsModel>();
                    services.favorites = home.sources.favorites;
                    services.watchLater = home.sources.watchLater;
                    services.continueWatching = home.sources.continueWatching;
                    services.getSelectedAccount = selected;
                    services.getMovieDetails = std::make_shared<GetMovieDetailsUseCase>(repository, logger);
                    services.getSeriesDetails = std::make_shared<GetSeriesDetailsUseCase>(repository, logger);
                    services.getEpg = std::make_shared<GetEpgUseCase>(repository, logger);
                    return services;
                },
                analytics, logger, home.navigation, home.dialogs);
        };
        // The route has to be known before open() navigates to it by name.
        home.navigation->registerRoutes({detail});
    }

    // Returns a reference into the loaded state. The tests copy the snapshot, so their items stay
    // valid whatever the home content does later.
    const CatalogSnapshot& loadHome()
    {
        home.start();
        EXPECT_TRUE(waitUntil([&] { return home.content->loadedState() != nullptr; })) << "the catalogue did not load";
        return home.content->loadedState()->snapshot;
    }
    // Opens the item through the home screen, as its tabs do, and waits until
    // the detail page is shown and started.
    ContentDetailsController* open(const CatalogItem& item, const QString& type)
    {
        home.controller->openContentDetail(item, type);
        // Null tells the caller that the detail page never came up, which the tests assert on
        // before they go further.
        if (!waitUntil([&] { return home.navigation->topRoute() == QStringLiteral("content-detail"); })) return nullptr;
        PageLifecycleHost* page = home.navigation->topPage();
        page->start(nullptr);
        // Also null if the page holds another kind of controller. The page owns the controller, so
        // the pointer should not be used once played() has popped the page.
        return qobject_cast<ContentDetailsController*>(page->controller());
    }
    // Leaves both the player and the detail page, so checks on the detail model have to come
    // before this call.
    PlayerPageParams played(ContentDetailsController& controller)
    {
        controller.play();
        EXPECT_TRUE(waitUntil([&] { return home.navigation->topRoute() == QStringLiteral("player"); }));
        // Copied by value because the page that holds the parameters is popped right below.
        const PlayerPageParams params = home.navigation->topPage()->params().value<PlayerPageParams>();
        // Back to home, past the short lock after a pop.
        home.navigation->popRouteIfPossible();
        home.scheduler->advance(Milliseconds(1000));
        // The first pop left the player, this one leaves the detail page. Without advancing the
        // scheduler in between, the lock could swallow the second pop.
        home.navigation->popRouteIfPossible();
        home.scheduler->advance(Milliseconds(1000));
        EXPECT_TRUE(waitUntil([&] { return home.navigation->topRoute() == QStringLiteral("home"); }));
        return params;
    }
    // Keeps the queue's order, so one comparison checks both which items are queued and how they
    // are sorted.
    static QStringList idsOf(const PlayerPageParams& params)
    {
        QStringList ids;
        for (const PlayerQueueItem& item : params.queue) ids.append(item.id);
        return ids;
    }

    // Has to stay above selected, whose initializer uses home.accounts.
    testing::HomeWorld home;
    std::shared_ptr<GetSelectedAccount> selected = std::make_shared<GetSelectedAccount>(home.accounts, logger);
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
};

// The parameters draw on two sources: the category name comes from the home catalogue, while the
// movie database id comes from the details reply.
TEST_F(DetailFromHomePanelTest, AFilmLoadsItsDetailsAndPlaysAlone)
{
    const CatalogSnapshot snapshot = loadHome();
    ASSERT_EQ(snapshot.movies.size(), 1);
    ContentDetailsController* detail = open(snapshot.movies[0], QStringLiteral("movie"));
    ASSERT_NE(detail, nullptr);
    // Waits for the details before playing, because the player's parameters are partly filled from
    // them.
    ASSERT_TRUE(waitUntil([&] { return detail->model()->state().movieDetails.has_value(); }));
    EXPECT_EQ(detail->model()->state().movieDetails->description, QStringLiteral("Sand everywhere"));
    EXPECT_FALSE(detail->model()->state().isLoading);

    const PlayerPageParams params = played(*detail);
    EXPECT_EQ(params.contentType, QStringLiteral("movie"));
    ASSERT_EQ(params.queue.size(), 1);
    EXPECT_EQ(params.queue[0].id, QStringLiteral("20"));
    EXPECT_EQ(params.queue[0].title, QStringLiteral("Dune"));
    EXPECT_EQ(params.queue[0].containerExtension, QStringLiteral("mkv"));
    EXPECT_EQ(params.startIndex, 0);
    EXPECT_EQ(params.categoryName, QStringLiteral("Drama")) << "from the catalogue the home screen passed";
    EXPECT_EQ(params.movieDbId, 438631);
    EXPECT_EQ(params.year, 2021);
    EXPECT_FALSE(params.seriesId.has_value());
}

// With no watch history and season 1 selected, play starts at index 0, which after sorting is the
// pilot, 101, though the reply lists it last.
TEST_F(DetailFromHomePanelTest, ASeriesLoadsItsEpisodesAndPlaysThemInOrderFromTheFirstSeason)
{
    const CatalogSnapshot snapshot = loadHome();
    ASSERT_EQ(snapshot.series.size(), 1);
    ContentDetailsController* detail = open(snapshot.series[0], QStringLiteral("series"));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitUntil([&] { return detail->model()->state().seriesDetails.has_value(); }));
    EXPECT_EQ(detail->model()->state().selectedSeason, 1);

    const PlayerPageParams params = played(*detail);
    EXPECT_EQ(params.contentType, QStringLiteral("series"));
    EXPECT_EQ(idsOf(params), QStringList({QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("302")}));
    EXPECT_EQ(params.startIndex, 0);
    EXPECT_EQ(params.collectionTitle, QStringLiteral("Show"));
    EXPECT_EQ(params.seriesId, QStringLiteral("30"));
    EXPECT_EQ(params.cast, QStringLiteral("A, B"));
    EXPECT_EQ(params.categoryName, QString());
    // The third queue item is episode 302, so its season and container show that each episode
    // keeps its own values when the seasons are joined.
    EXPECT_EQ(params.queue[2].season, 2);
    EXPECT_EQ(params.queue[2].containerExtension, QStringLiteral("mp4"));
}

// The channel is asked for by its stream id, 10, while the queue item also carries its guide
// channel, one.tr. The two ids must not be mixed up.
TEST_F(DetailFromHomePanelTest, AChannelLoadsItsGuideAndPlaysWithItsGuideChannel)
{
    const CatalogSnapshot snapshot = loadHome();
    ASSERT_GE(snapshot.liveStreams.size(), 1);
    ContentDetailsController* detail = open(snapshot.liveStreams[0], QStringLiteral("live"));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitUntil([&] { return detail->model()->state().channelGuide.has_value(); }));
    QStringList titles;
    for (const EpgProgram& p : detail->model()->state().channelGuide->programs) titles.append(p.title.value_or(QString()));
    EXPECT_EQ(titles, QStringList({QStringLiteral("Morning"), QStringLiteral("Noon")}));
    bool askedForTheChannel = false;
    // The panel has recorded the catalogue requests as well, so the guide request is picked out by
    // its action and stream id together.
    for (const RecordedRequest& request : panel.requests()) {
        askedForTheChannel = askedForTheChannel
            || (request.queryValue(QStringLiteral("action")) == QStringLiteral("get_short_epg") && request.queryValue(QStringLiteral("stream_id")) == QStringLiteral("10"));
    }
    EXPECT_TRUE(askedForTheChannel);

    const PlayerPageParams params = played(*detail);
    EXPECT_EQ(params.contentType, QStringLiteral("live"));
    ASSERT_EQ(params.queue.size(), 1) << "the channel alone on the desktop";
    EXPECT_EQ(params.queue[0].id, QStringLiteral("10"));
    EXPECT_EQ(params.queue[0].title, QStringLiteral("One"));
    EXPECT_EQ(params.queue[0].guideChannelId, QStringLiteral("one.tr"));
    EXPECT_EQ(params.categoryName, QStringLiteral("News"));
    EXPECT_EQ(params.collectionTitle, QString());
}

} // namespace
} // namespace tavelin
