/*
 * Runs a ContentDetailsController inside a real page host, navigation service and model, with
 * scripted lookups and accounts around it. A test first scripts the answers, then calls open(),
 * which builds the controller, starts its page and runs pending events, and then reads the model,
 * the top route, the log or the recorded requests. The service factory reads the fixture's members
 * when it runs, so a replacement model or answer has to be in place before open(). Navigation time
 * stands still until a test advances the manual scheduler.
 */
#include "app/browse/detail/content_details_controller.h"

#include "app/core/completion.h"
#include "app/core/detached_task.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_lifecycle_host.h"
#include "tests/browse/browse_fixtures.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::BrowserSources;
using testing::channel;
using testing::episode;
using testing::movie;
using testing::progress;
using testing::runTask;
using testing::ScriptedLookup;
using testing::series;

// The page owns the controller, and the controller's callbacks point back into this fixture. So
// the fixture has to outlive the page, which the destructor ensures.
class ContentDetailsControllerTest : public ::testing::Test {
protected:
    ContentDetailsControllerTest()
    {
        navigation->registerRoutes(
            {appRoute(QStringLiteral("home"), QUrl()), appRoute(QStringLiteral("content-detail"), QUrl()), appRoute(QStringLiteral("player"), QUrl())});
        // Home lies at the bottom of the stack, so a player route on top can only come from a
        // later push, and popping the player leads back here.
        startDetached(navigation->push(QStringLiteral("home")));
    }
    // A destructor body runs before the members are destroyed, so the page and its controller go
    // while the lists, services and journals they refer to still exist. Deleting is harmless when
    // no page was opened, because the QPointer is then null.
    ~ContentDetailsControllerTest() override { delete page; }

    // Returns a reference to a controller that the new page owns. It ends with that page, so a
    // reference kept from an earlier call is dead after the next open(). Without a snapshot the
    // controller gets no catalogue to look categories up in.
    ContentDetailsController& open(CatalogItem item, std::optional<CatalogSnapshot> snapshot = std::nullopt)
    {
        const ContentDetailParams params = ContentDetailParams::of(std::move(item), std::move(snapshot));
        auto made = std::make_unique<ContentDetailsController>(
            [this] {
                ContentDetailsController::Services services;
                services.model = model;
                services.favorites = lists.favorites;
                services.watchLater = lists.watchLater;
                services.continueWatching = lists.continueWatching;
                services.getSelectedAccount = std::make_shared<GetSelectedAccount>(accounts, logger);
                services.getMovieDetails = movieDetails;
                services.getSeriesDetails = seriesDetails;
                services.getEpg = guide;
                // Records the link before answering, so a test can check what was asked for even
                // when urlOpens makes the attempt fail.
                services.openUrl = [this](QString url) -> QCoro::Task<bool> {
                    opened.append(url);
                    co_return urlOpens;
                };
                // The journal entry is written before the wait, which lets a test see that the
                // dismissal has begun while play() is still held up.
                services.dismissMiniPlayer = [this]() -> QCoro::Task<> {
                    journal.append(QStringLiteral("dismiss"));
                    // The current miniPlayerGone is looked up at the time of the call. A test
                    // decides whether play() blocks by putting in a fresh Completion beforehand.
                    auto waiter = Completion::waitFor(miniPlayerGone);
                    co_await waiter;
                };
                return services;
            },
            analytics, logger, navigation, dialogs);
        // The raw pointer has to be taken before the unique_ptr is moved into the page host below.
        controller = made.get();
        // Connected before the page starts, so a message sent during loading is recorded too. The
        // connection ends with the controller, which never outlives the snacks list.
        QObject::connect(controller, &ContentDetailsController::snackRequested, [this](const QString& key) { snacks.append(key); });
        // A test that opens a second item has let the first page go.
        delete page;
        page = new PageLifecycleHost(QStringLiteral("content-detail"), std::move(made), QVariant::fromValue(params), lifecycle, nullptr);
        page->start(nullptr);
        // Gives events posted during the start their turn, so that the caller can check the
        // outcome of the load as soon as open() returns.
        QCoreApplication::processEvents();
        return *controller;
    }
    // Gives the parameters the player was pushed with, or nullopt while another route is on top.
    // Tests use the empty result as proof that the player has not opened.
    std::optional<PlayerPageParams> playerParams() const
    {
        if (navigation->topRoute() != QStringLiteral("player")) return std::nullopt;
        return navigation->topPage()->params().value<PlayerPageParams>();
    }

    BrowserSources lists;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<testing::ScriptedAccounts> accounts = std::make_shared<testing::ScriptedAccounts>();
    // Tests that open several items swap in a new model first, so that state left by one item
    // cannot satisfy the checks for the next.
    std::shared_ptr<ContentDetailsModel> model = std::make_shared<ContentDetailsModel>();
    std::shared_ptr<ScriptedLookup<DetailsRequest, Movie>> movieDetails = std::make_shared<ScriptedLookup<DetailsRequest, Movie>>();
    std::shared_ptr<ScriptedLookup<DetailsRequest, Series>> seriesDetails = std::make_shared<ScriptedLookup<DetailsRequest, Series>>();
    std::shared_ptr<ScriptedLookup<EpgRequest, EpgData>> guide = std::make_shared<ScriptedLookup<EpgRequest, EpgData>>();
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    std::shared_ptr<testing::ManualScheduler> scheduler = std::make_shared<testing::ManualScheduler>(clock);
    // This and the clock and scheduler have to be declared above navigation, whose initializer
    // uses them; members are initialized in declaration order.
    std::shared_ptr<AppLifecycleObserver> lifecycle = std::make_shared<AppLifecycleObserver>(true);
    std::shared_ptr<DialogService> dialogs = std::make_shared<DialogService>(nullptr);
    std::shared_ptr<NavigationService> navigation = std::make_shared<NavigationService>(logger, lifecycle, clock, scheduler);
    // Already completed by default, so play() passes the dismissal without waiting unless a test
    // swaps in an open Completion.
    std::shared_ptr<Completion> miniPlayerGone = [] {
        auto done = std::make_shared<Completion>();
        done->complete();
        return done;
    }();
    QStringList journal;
    QStringList opened;
    QStringList snacks;
    // The answer that openUrl gives; false stands for a link that could not be opened.
    bool urlOpens = true;
    // Not owned: it points into the current page and is replaced by each open().
    ContentDetailsController* controller = nullptr;
    // Clears itself when the page is deleted, which is why the repeated deletes in the tests, in
    // open() and in the destructor do not collide.
    QPointer<PageLifecycleHost> page;
    testing::LogCapture log;
};

// The catalogue holds the id as text and the lookup wants a number, so "42" has to reach the
// request as 42. The answer uses a different name from the route item, which shows that the model
// holds the loaded details and not a copy of what was opened.
TEST_F(ContentDetailsControllerTest, OpeningAnItemIsCountedAndItsDetailsLoaded)
{
    Movie dune = movie(QStringLiteral("42"), QStringLiteral("Dune"));
    movieDetails->answer = [](const DetailsRequest& request) {
        Movie details = movie(QString::number(request.id), QStringLiteral("Dune (details)"));
        details.tmdbId = 438631;
        return Result<Movie>::success(details);
    };
    open(dune);
    ASSERT_EQ(analytics->events.size(), 1);
    EXPECT_EQ(analytics->events[0].name, QStringLiteral("content_open"));
    EXPECT_EQ(analytics->events[0].parameters,
        (AnalyticsParams{{QStringLiteral("content_type"), QStringLiteral("movie")}, {QStringLiteral("stream_id"), QStringLiteral("42")}}));
    ASSERT_EQ(movieDetails->requests.size(), 1U);
    EXPECT_EQ(movieDetails->requests[0].id, 42);
    // The endpoint comes from the account selected at load time, here the first scripted one.
    EXPECT_EQ(movieDetails->requests[0].endpoint.accountKey(), accounts->accounts.front().endpoint().accountKey());
    EXPECT_EQ(model->state().movieDetails->name, QStringLiteral("Dune (details)"));
    EXPECT_FALSE(model->state().isLoading);
}

// Whatever stops the load, the page stays usable: loading ends, no details are set, and exactly
// one log line names the reason. The cases cover ids refused before any lookup, a missing account,
// and lookups that give no value.
TEST_F(ContentDetailsControllerTest, AFailedLoadKeepsTheRouteItemAndOnlyLogs)
{
    // An empty arrange leaves the default account and the scripted answers as they are. The reason
    // is the text expected right after the fixed log prefix.
    const struct {
        const char* name;
        CatalogItem item;
        std::function<void()> arrange;
        QString reason;
    } cases[] = {
        {"movie id not a number", movie(QStringLiteral("abc"), QStringLiteral("X")), {}, QStringLiteral("Invalid movie ID")},
        {"movie id 0", movie(QStringLiteral("0"), QStringLiteral("X")), {}, QStringLiteral("Invalid movie ID")},
        {"series id missing", series(QString(), QStringLiteral("S")), {}, QStringLiteral("Invalid series ID")},
        {"no account", movie(QStringLiteral("5"), QStringLiteral("X")), [this] { accounts->accounts.clear(); },
            QStringLiteral("No account selected. Please select an account.")},
        {"provider failure", movie(QStringLiteral("5"), QStringLiteral("X")),
            [this] {
                // The failure's own text is passed on as the reason. In the next case a success
                // without a value has no text to pass on, so a fixed message takes its place.
                movieDetails->answer = [](const DetailsRequest&) { return Result<Movie>::failure(QStringLiteral("M3U playlists have no VOD catalogue")); };
            },
            QStringLiteral("M3U playlists have no VOD catalogue")},
        {"no value, no failure", series(QStringLiteral("8"), QStringLiteral("S")),
            [this] { seriesDetails->answer = [](const DetailsRequest&) { return Result<Series>::success(); }; },
            QStringLiteral("Failed to load series details")},
        {"account lookup throws", movie(QStringLiteral("5"), QStringLiteral("X")), [this] { accounts->throws = true; },
            QStringLiteral("No account selected. Please select an account.")},
        {"channel without a stream id", channel(std::nullopt, QStringLiteral("C")), {}, QStringLiteral("Invalid channel ID")},
    };
    for (const auto& c : cases) {
        // The accounts are reset through the pointer, which keeps the same object shared with
        // everything that already holds it. Scripted lookup answers are not reset and carry over
        // into later cases.
        SCOPED_TRACE(c.name);
        *accounts = testing::ScriptedAccounts();
        model = std::make_shared<ContentDetailsModel>();
        // Has to follow the account reset, which would otherwise undo a cleared or throwing
        // account list, and come before open(), which triggers the load.
        if (c.arrange) c.arrange();
        // Each case expects exactly one matching line, so lines from earlier cases have to go.
        log.clear();
        delete page;
        open(c.item);
        EXPECT_FALSE(model->state().isLoading);
        EXPECT_FALSE(model->state().movieDetails || model->state().seriesDetails || model->state().channelGuide);
        EXPECT_EQ(log.linesContaining(QStringLiteral("[@ContentDetailsController] Content details not loaded: ") + c.reason).size(), 1)
            << log.lines().join(u'\n').toStdString();
    }
}

// The guide key is the channel's own channelId when it has one, else its stream id as text: 77
// gives "77", while 78 with a channelId gives "news.example". Unlike an unusable channel id, a
// guide lookup that fails is not logged as a failed load.
TEST_F(ContentDetailsControllerTest, AChannelsGuideIsAskedByItsGuideIdElseItsStreamId)
{
    LiveStream plain = channel(QStringLiteral("77"), QStringLiteral("Plain"));
    guide->answer = [](const EpgRequest& request) {
        // Echoes the key it was asked with, so the channelId found in the model also shows which
        // key the request carried.
        return Result<EpgData>::success(EpgData{request.channel.guideKey, request.channel.channelName.value_or(QString()), true, {}});
    };
    open(plain);
    ASSERT_EQ(guide->requests.size(), 1U);
    EXPECT_EQ(guide->requests[0].channel.streamId, 77);
    EXPECT_EQ(guide->requests[0].channel.guideKey, QStringLiteral("77"));
    EXPECT_EQ(model->state().channelGuide->channelId, QStringLiteral("77"));
    EXPECT_EQ(analytics->events[0].parameters.value(QStringLiteral("content_type")), QStringLiteral("live"));

    // Ends the first page while its own model is still the fixture's current one; open() deletes
    // the page object later.
    page->dispose();
    model = std::make_shared<ContentDetailsModel>();
    LiveStream named = channel(QStringLiteral("78"), QStringLiteral("raw"));
    named.channelId = QStringLiteral("news.example");
    named.displayName = QStringLiteral("News");
    guide->answer = [](const EpgRequest&) { return Result<EpgData>::failure(QStringLiteral("no guide")); };
    open(named);
    // The same scripted lookup serves both pages, so the second channel's request is at index 1.
    EXPECT_EQ(guide->requests[1].channel.guideKey, QStringLiteral("news.example"));
    // The display name is preferred over the raw catalogue name.
    EXPECT_EQ(guide->requests[1].channel.channelName, QStringLiteral("News"));
    EXPECT_FALSE(model->state().isLoading) << "a failed guide just ends the loading";
    // The log was not cleared in between, so this covers both channels.
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Content details not loaded")).isEmpty());
}

// Seasons are inserted as 3 and then 1, so picking the first one inserted would give the wrong
// answer. The choice is made from the route item and still holds after the details add season 2.
TEST_F(ContentDetailsControllerTest, ASeriesOpensOnItsSmallestSeason)
{
    Series show = series(QStringLiteral("10"), QStringLiteral("Show"));
    show.seasonEpisodes.insertOrAssign(3, {episode(QStringLiteral("s3e1"), 3, 1)});
    show.seasonEpisodes.insertOrAssign(1, {episode(QStringLiteral("s1e1"), 1, 1)});
    bool checkedBefore = false;
    seriesDetails->answer = [&](const DetailsRequest&) {
        // Runs inside the lookup, the one moment when the item is already on the page and the
        // details are still on their way.
        checkedBefore = model->state().selectedSeason == 1 && model->state().isLoading;
        Series details = show;
        details.seasonEpisodes.insertOrAssign(2, {episode(QStringLiteral("s2e1"), 2, 1)});
        return Result<Series>::success(details);
    };
    open(show);
    EXPECT_TRUE(checkedBefore) << "season 1 shows before the details arrive";
    EXPECT_EQ(model->state().selectedSeason, 1);
    EXPECT_EQ(model->state().seriesDetails->seasonEpisodes.size(), 3);
}

// The queue item keeps the title of the opened item, "Dune", although the details say "Dune: Part
// One". The movie database id is known only from the details.
TEST_F(ContentDetailsControllerTest, PlayingAMovieBuildsOneItemWithItsDetails)
{
    Movie dune = movie(QStringLiteral("42"), QStringLiteral("Dune"), QStringLiteral("7"));
    dune.cover = QStringLiteral("https://img.example/dune.jpg");
    dune.containerExtension = QStringLiteral("mp4");
    dune.releaseDate = QStringLiteral("2021-09-15");
    movieDetails->answer = [](const DetailsRequest&) {
        Movie details = movie(QStringLiteral("42"), QStringLiteral("Dune: Part One"));
        details.tmdbId = 438631;
        details.releaseDate = QStringLiteral("2021-10-22");
        return Result<Movie>::success(details);
    };
    CatalogSnapshot snapshot;
    // Category id 7 matches the movie's, which is how the player gets the name "Sci-Fi"; the movie
    // itself carries only the id.
    snapshot.vodCategories = {{QStringLiteral("7"), QStringLiteral("Sci-Fi")}};
    open(dune, snapshot).play();

    const auto params = playerParams();
    ASSERT_TRUE(params.has_value());
    EXPECT_EQ(params->contentType, QStringLiteral("movie"));
    EXPECT_EQ(params->startIndex, 0);
    EXPECT_EQ(params->categoryName, QStringLiteral("Sci-Fi"));
    EXPECT_EQ(params->movieDbId, 438631);
    EXPECT_EQ(params->year, 2021);
    EXPECT_EQ(params->collectionTitle, QString());
    EXPECT_FALSE(params->seriesId.has_value());
    ASSERT_EQ(params->queue.size(), 1);
    PlayerQueueItem expected;
    expected.id = QStringLiteral("42");
    expected.title = QStringLiteral("Dune");
    expected.imageUrl = QStringLiteral("https://img.example/dune.jpg");
    expected.containerExtension = QStringLiteral("mp4");
    expected.year = 2021;
    EXPECT_EQ(params->queue[0], expected);
}

// The seasons are joined into one queue, e1, e2, e3, e4, with indexes 0 to 3. The start is the
// episode last watched, or the one after it when that was finished, or else the first episode of
// the selected season.
TEST_F(ContentDetailsControllerTest, PlayingASeriesStartsWhereTheUserLeftOff)
{
    Series show = series(QStringLiteral("10"), QStringLiteral("Show"));
    show.cover = QStringLiteral("cover.jpg");
    show.cast = QStringLiteral("A, B");
    show.releaseDate = QStringLiteral("2008");
    Episode second = episode(QStringLiteral("e2"), 1, 2, 2700);
    second.thumbnailUrl = QStringLiteral("e2.jpg");
    show.seasonEpisodes.insertOrAssign(1, {episode(QStringLiteral("e1"), 1, 1), second, episode(QStringLiteral("e3"), 1, 3)});
    show.seasonEpisodes.insertOrAssign(2, {episode(QStringLiteral("e4"), 2, 1)});
    seriesDetails->answer = [show](const DetailsRequest&) { return Result<Series>::success(show); };

    // At 96 of 100, e2 counts as finished and play moves on to e3, index 2. After e4 there is
    // nothing to move on to, so it stays at 3. With no total e2 cannot count as finished and
    // starts again at 1. The unlisted e9 and the empty history both fall back to season 2, whose
    // first episode is index 3.
    const struct {
        const char* name;
        std::vector<WatchProgress> entries;
        int selectedSeason;
        int start;
    } cases[] = {
        {"96 % of S1E2", {progress(QStringLiteral("e2"), StreamType::series, 96, 100, QStringLiteral("10"))}, 1, 2},
        {"96 % of the last episode", {progress(QStringLiteral("e4"), StreamType::series, 96, 100, QStringLiteral("10"))}, 1, 3},
        {"no total", {progress(QStringLiteral("e2"), StreamType::series, 9000, std::nullopt, QStringLiteral("10"))}, 1, 1},
        {"an episode no longer listed", {progress(QStringLiteral("e9"), StreamType::series, 10, 100, QStringLiteral("10"))}, 2, 3},
        {"never watched", {}, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The history has to be in place before play() looks for the episode to resume.
        lists.showProgress(c.entries);
        if (page) page->dispose();
        model = std::make_shared<ContentDetailsModel>();
        ContentDetailsController& detail = open(show);
        // Has to come after open(), which selects the smallest season itself. In the first three
        // cases the history decides and the selection has no say.
        detail.selectSeason(c.selectedSeason);
        detail.play();
        const auto params = playerParams();
        ASSERT_TRUE(params.has_value());
        EXPECT_EQ(params->startIndex, c.start);
        EXPECT_EQ(params->contentType, QStringLiteral("series"));
        EXPECT_EQ(params->collectionTitle, QStringLiteral("Show"));
        EXPECT_EQ(params->seriesId, QStringLiteral("10"));
        EXPECT_EQ(params->cast, QStringLiteral("A, B"));
        EXPECT_EQ(params->year, 2008);
        EXPECT_EQ(params->categoryName, QString());
        ASSERT_EQ(params->queue.size(), 4);
        EXPECT_EQ(params->queue[1].imageUrl, QStringLiteral("e2.jpg"));
        // e1 has no thumbnail of its own and takes the show's cover, while e2 keeps its own
        // picture.
        EXPECT_EQ(params->queue[0].imageUrl, QStringLiteral("cover.jpg"));
        EXPECT_EQ(params->queue[1].durationSecs, 2700);
        EXPECT_EQ(params->queue[3].season, 2);
        EXPECT_EQ(params->queue[3].episode, 1);
        // Returns to home, so the next case cannot pass on the player left by this one. The second
        // of manual time gets past the short lock that follows a pop, which could otherwise hold
        // back the next push.
        navigation->popRouteIfPossible();
        scheduler->advance(std::chrono::seconds(1));
    }

    // One tapped episode plays within all of them.
    controller->playEpisode(show.seasonEpisodes.find(2)->front());
    // The first episode of season 2 comes after the three of season 1, so it is index 3 of the
    // whole queue.
    EXPECT_EQ(playerParams()->startIndex, 3);
}

// The load itself succeeds here. With nothing to queue, play() must leave the home route on top
// instead of opening a player with an empty queue.
TEST_F(ContentDetailsControllerTest, ASeriesWithoutEpisodesDoesNotPlay)
{
    seriesDetails->answer = [](const DetailsRequest&) { return Result<Series>::success(series(QStringLiteral("3"), QStringLiteral("Empty"))); };
    open(series(QStringLiteral("3"), QStringLiteral("Empty"))).play();
    EXPECT_FALSE(playerParams().has_value());
}

// The raw name "★ News  HD" loses its leading symbol and its double space and becomes "News HD".
// The programme now on air becomes the subtitle.
TEST_F(ContentDetailsControllerTest, PlayingAChannelShowsItsCleanedNameAndProgramme)
{
    LiveStream news = channel(QStringLiteral("5"), QStringLiteral("★ News  HD"), QStringLiteral("2"));
    TvProgrammeInfo now;
    now.title = QStringLiteral("Evening News");
    news.currentProgramme = now;
    news.iconUrl = QStringLiteral("logo.png");
    news.channelId = QStringLiteral("news.example");
    CatalogSnapshot snapshot;
    snapshot.liveCategories = {{QStringLiteral("2"), QStringLiteral("News")}};
    // A second channel in the same category is there to show that it stays out of the queue.
    snapshot.liveStreams = {channel(QStringLiteral("4"), QStringLiteral("Other"), QStringLiteral("2")), news};
    open(news, snapshot).play();
    const auto params = playerParams();
    ASSERT_TRUE(params.has_value());
    ASSERT_EQ(params->queue.size(), 1) << "the desktop build plays the channel alone";
    EXPECT_EQ(params->queue[0].title, QStringLiteral("News HD"));
    EXPECT_EQ(params->queue[0].subtitle, QStringLiteral("Evening News"));
    EXPECT_EQ(params->queue[0].guideChannelId, QStringLiteral("news.example"));
    EXPECT_EQ(params->queue[0].imageUrl, QStringLiteral("logo.png"));
    EXPECT_EQ(params->categoryName, QStringLiteral("News"));
    // The helper does find both channels, so the queue of one is the controller's choice and not a
    // lack of catalogue data.
    EXPECT_EQ(sameCategoryChannels(news, snapshot).size(), 2);
}

// play() is suspended between the dismissal and the push, and the page can go away in that gap.
// Both ends of the gap are checked: no push before the mini player is gone, and none after the
// page is.
TEST_F(ContentDetailsControllerTest, ThePlayerOpensOnlyAfterTheMiniPlayerIsGoneAndWhileThePageIsShown)
{
    miniPlayerGone = std::make_shared<Completion>();
    open(movie(QStringLiteral("1"), QStringLiteral("One"))).play();
    EXPECT_EQ(journal, QStringList{QStringLiteral("dismiss")});
    EXPECT_FALSE(playerParams().has_value()) << "waits for the mini player";
    // Completing resumes play() before complete() returns, so the player is on top without running
    // any events.
    miniPlayerGone->complete();
    EXPECT_TRUE(playerParams().has_value());
    navigation->popRouteIfPossible();
    scheduler->advance(std::chrono::seconds(1));

    // A Completion that is done stays done, so the second wait needs a new one.
    miniPlayerGone = std::make_shared<Completion>();
    controller->play();
    // The page has to go while play() is still waiting; the completion on the next line then
    // resumes it with no page to play for.
    page->dispose();
    miniPlayerGone->complete();
    EXPECT_FALSE(playerParams().has_value()) << "the page went while the mini player closed";
}

// Without a stream id each list action logs its own message and stops there. Later the same
// controller calls are made for a movie that has an id, where they do take effect.
TEST_F(ContentDetailsControllerTest, ListActionsNeedAStreamIdAndTrailerFailuresAreShown)
{
    open(channel(std::nullopt, QStringLiteral("No id")));
    controller->toggleFavorite();
    controller->toggleWatchLater();
    controller->removeFromHistory();
    EXPECT_EQ(log.linesContaining(QStringLiteral("Cannot toggle favorite without a stream id")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Cannot toggle watch later without a stream id")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Cannot clear the history without a stream id")).size(), 1);
    EXPECT_FALSE(controller->trailerUrl(model->state()).has_value());

    page->dispose();
    model = std::make_shared<ContentDetailsModel>();
    Movie withTrailer = movie(QStringLiteral("9"), QStringLiteral("T"));
    withTrailer.youtubeTrailer = QStringLiteral("dQw4w9WgXcQ");
    urlOpens = false;
    open(withTrailer).openTrailer();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")});
    // An openUrl answer of false comes back to the user as a message key sent through
    // snackRequested.
    EXPECT_EQ(snacks, QStringList{QStringLiteral("error_open_link_failed")});

    runTask(lists.favorites->reload());
    // The call that only logged for the channel without an id now marks the movie, under both its
    // id and its stream type.
    controller->toggleFavorite();
    EXPECT_TRUE(isFavorite(lists.favorites->state(), QStringLiteral("9"), StreamType::movie));
}

} // namespace
} // namespace tavelin
