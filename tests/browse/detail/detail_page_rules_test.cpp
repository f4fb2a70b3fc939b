/*
 * Checks the sizes, texts and image choices behind a detail page by calling plain functions with
 * hand-built values. Parameters made from a catalogue item go in together with a
 * ContentDetailsState, and that state decides whether the item's own fields or the loaded details
 * win. The states used are still loading, loaded, and a default one that is neither, which stands
 * for a failed load. The current time is passed in, so the schedule results do not depend on the
 * clock.
 */
#include "app/browse/detail/detail_page_rules.h"

#include "tests/browse/browse_fixtures.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::channel;
using testing::movie;
using testing::series;

TEST(DetailPageRulesTest, TheHeroIsSixtyTwoPercentOfTheWindowWithinItsBounds)
{
    // 62 % of the height is held between 420 and 620 and comes back as a whole number. 600 gives
    // 372, which is raised to 420; 1400 gives 868, which is cut to 620; 679.8 gives 421.476, which
    // becomes 421. A height of 0 still yields 420.
    const std::vector<std::pair<double, int>> cases = {{1000, 620}, {600, 420}, {800, 496}, {1400, 620}, {0, 420}, {679.8, 421}};
    for (const auto& [windowHeight, expected] : cases) EXPECT_EQ(detailHeroHeight(windowHeight), expected) << windowHeight;
}

TEST(DetailPageRulesTest, TheEpisodeGridTakesItsColumnsFromTheWidth)
{
    struct Case {
        double width;
        int columns;
        double tileWidth;
    };
    // The gaps of 16 between tiles come off the width before it is shared out, one gap fewer than
    // there are columns: 1800 with 5 columns leaves 1800 - 64 = 1736, so 347.2 a tile. Two columns
    // is the least used, even at width 0, and a negative width gives a tile width of 0 rather than
    // a negative one.
    const std::vector<Case> cases = {
        {1200, 3, (1200.0 - 32) / 3},
        {650, 2, (650.0 - 16) / 2},
        {1000, 3, (1000.0 - 32) / 3},
        {1800, 5, (1800.0 - 64) / 5},
        {0, 2, 0},
        {-40, 2, 0},
    };
    for (const Case& c : cases) {
        const EpisodeGridMetrics grid = episodeGridMetrics(c.width);
        EXPECT_EQ(grid.columns, c.columns) << c.width;
        EXPECT_NEAR(grid.tileWidth, c.tileWidth, 0.01) << c.width;
        // A row is a 16:9 picture plus a fixed 52 below it, so a grid without width still has rows
        // 52 high.
        EXPECT_NEAR(grid.rowHeight, c.tileWidth * 9 / 16 + 52, 0.01) << c.width;
    }
}

TEST(DetailPageRulesTest, AFilmStillLoadingShowsNoBackdropUntilItsDetailsSayWhich)
{
    Movie dune = movie(QStringLiteral("7"), QStringLiteral("Dune"));
    dune.cover = QStringLiteral("http://art/cover.jpg");
    // The leading blank is deliberate: the year must still be read as 2021.
    dune.releaseDate = QStringLiteral(" 2021-09-15");
    dune.genre = QStringLiteral("Sci-fi");
    dune.actors = QStringLiteral("Timothée Chalamet");
    const ContentDetailParams params = ContentDetailParams::of(dune, std::nullopt);

    ContentDetailsState loading;
    loading.isLoading = true;
    DetailHeroData hero = buildDetailHeroData(params, loading);
    EXPECT_TRUE(hero.backdropUrl.isEmpty()) << "not the poster while the backdrop may still come";
    EXPECT_EQ(hero.posterUrl, QStringLiteral("http://art/cover.jpg"));
    // The third entry stays in the list as an empty string, so the positions of the year and the
    // genre do not shift when a value is unknown.
    EXPECT_EQ(hero.metaItems, QStringList({QStringLiteral("2021"), QStringLiteral("Sci-fi"), QString()}));
    EXPECT_EQ(hero.cast, QStringLiteral("Timothée Chalamet")) << "the actors stand in for an empty cast";

    // A failed load leaves the route's film: its poster stands in.
    hero = buildDetailHeroData(params, ContentDetailsState());
    EXPECT_EQ(hero.backdropUrl, QStringLiteral("http://art/cover.jpg"));

    // The details start as a copy of the route's film, so only the fields changed below can
    // explain a different hero. Each of them must win over the route's value: the new name over
    // "Dune", the big cover over the plain one, and the cast over the actors.
    Movie details = dune;
    details.name = QStringLiteral("Dune: Part One");
    details.backdropPath = QStringLiteral("http://art/backdrop.jpg");
    details.coverBig = QStringLiteral("http://art/big.jpg");
    details.cast = QStringLiteral("Zendaya");
    ContentDetailsState loaded;
    loaded.movieDetails = details;
    hero = buildDetailHeroData(params, loaded);
    EXPECT_EQ(hero.title, QStringLiteral("Dune: Part One"));
    EXPECT_EQ(hero.backdropUrl, QStringLiteral("http://art/backdrop.jpg"));
    EXPECT_EQ(hero.posterUrl, QStringLiteral("http://art/big.jpg"));
    EXPECT_EQ(hero.cast, QStringLiteral("Zendaya"));
}

TEST(DetailPageRulesTest, AChannelShowsItsDisplayNameLogoAndLanguage)
{
    LiveStream news = channel(QStringLiteral("5"), QStringLiteral("NEWS HD"));
    news.displayName = QStringLiteral("News");
    news.iconUrl = QStringLiteral("http://logo/news.png");
    news.language = QStringLiteral("tr");
    // A channel needs no loaded details: the default state is enough for a full hero. Its logo
    // serves as the backdrop, and the language is its only meta item.
    const DetailHeroData hero = buildDetailHeroData(ContentDetailParams::of(news, std::nullopt), ContentDetailsState());
    EXPECT_TRUE(hero.isLive);
    EXPECT_EQ(hero.title, QStringLiteral("News"));
    EXPECT_EQ(hero.backdropUrl, QStringLiteral("http://logo/news.png"));
    EXPECT_EQ(hero.metaItems, QStringList({QStringLiteral("tr")}));
    EXPECT_FALSE(hero.rating.has_value());

    Series show = series(QStringLiteral("9"), QStringLiteral("Show"));
    show.releaseDate = QStringLiteral("20x1");
    // The year needs four leading digits, and "20x1" has two. The first meta item is then an empty
    // string and not absent, which is why first() can be called here.
    EXPECT_EQ(buildDetailHeroData(ContentDetailParams::of(show, std::nullopt), ContentDetailsState()).metaItems.first(), QString())
        << "a date that does not start with a year gives no year";
}

TEST(DetailPageRulesTest, TheTimeTextShowsWhatTheProgrammeKnows)
{
    // Built from local fields because the text shows local clock time; a UTC instant would make
    // the expected "09:05" depend on the machine's time zone.
    const Instant start = Instant::fromLocalFields(2026, 3, 1, 9, 5).value();
    EpgProgram p;
    // The text grows with what is set: no start gives an empty text, a start alone gives one time,
    // and both give a range.
    EXPECT_EQ(scheduleTimeText(p), QString());
    p.startTime = start;
    EXPECT_EQ(scheduleTimeText(p), QStringLiteral("09:05"));
    p.endTime = start.addSeconds(55 * 60);
    EXPECT_EQ(scheduleTimeText(p), QStringLiteral("09:05 - 10:00"));
}

TEST(DetailPageRulesTest, TheCompactScheduleListsWhatStartsWithinTheNextDayButNotWhatIsOn)
{
    const Instant now = Instant::fromLocalFields(2026, 3, 1, 20, 0).value();
    // Microseconds, 86,400,000,000 in all, which does not fit in 32 bits. The LL on the first
    // factor makes the whole product 64-bit.
    const std::int64_t day = 24LL * 3600 * 1000000;
    struct Case {
        const char* title;
        std::optional<std::int64_t> startMicros; // from now
        std::optional<std::int64_t> endMicros;
        bool listed;
    };
    // Both ends of the window are exclusive: a programme is listed when its start lies after now
    // and before now plus a day. A start of 1 or day - 1 is in, while 0 and day are out. The end
    // time plays no part for a later start, so a programme without an end is still listed.
    const std::vector<Case> cases = {
        {"on now", -600000000LL, 600000000LL, false},
        {"starts at now", 0, 1800000000LL, false},
        {"starts at now without an end", 0, std::nullopt, false},
        {"just after now", 1, 1800000000LL, true},
        {"last before the day is over", day - 1, day + 1800000000LL, true},
        {"a day from now", day, day + 1800000000LL, false},
        {"ended", -3600000000LL, -1, false},
        {"without a start", std::nullopt, 1800000000LL, false},
        {"later without an end", 7200000000LL, std::nullopt, true},
    };
    QList<EpgProgram> guide;
    // Stored last first: the list is by start time.
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) {
        EpgProgram p;
        p.title = QString::fromLatin1(it->title);
        if (it->startMicros) p.startTime = now.addMicroseconds(*it->startMicros);
        if (it->endMicros) p.endTime = now.addMicroseconds(*it->endMicros);
        guide.append(p);
    }
    QStringList listed;
    for (const EpgProgram& p : programmesOfTheNextDay(guide, now)) listed.append(*p.title);
    for (const Case& c : cases) {
        EXPECT_EQ(listed.contains(QString::fromLatin1(c.title)), c.listed) << c.title;
    }
    // The exact list also proves the order and that nothing appears twice, which the contains()
    // checks above cannot show.
    EXPECT_EQ(listed, QStringList({QStringLiteral("just after now"), QStringLiteral("later without an end"), QStringLiteral("last before the day is over")}));
}

TEST(DetailPageRulesTest, TheCompactHeaderPrefersTheDetailsBackdropThenTheRoutesAndFadesOverTwoHundredPixels)
{
    Movie route = movie(QStringLiteral("7"), QStringLiteral("Dune"));
    route.cover = QStringLiteral("http://art/cover.jpg");
    const ContentDetailParams bare = ContentDetailParams::of(route, std::nullopt);
    ContentDetailsState loading;
    loading.isLoading = true;
    EXPECT_EQ(compactHeaderUrl(bare, loading), QString()) << "nothing while the details may still bring a backdrop";
    EXPECT_EQ(compactHeaderUrl(bare, ContentDetailsState()), QStringLiteral("http://art/cover.jpg"));

    route.backdropPath = QStringLiteral("http://art/route-backdrop.jpg");
    const ContentDetailParams withBackdrop = ContentDetailParams::of(route, std::nullopt);
    ContentDetailsState loaded;
    // These details are loaded but carry no backdrop, which is a different case from details that
    // have not arrived.
    loaded.movieDetails = movie(QStringLiteral("7"), QStringLiteral("Dune"));
    EXPECT_EQ(compactHeaderUrl(withBackdrop, loaded), QStringLiteral("http://art/route-backdrop.jpg")) << "details without one keep the route's";
    loaded.movieDetails->backdropPath = QStringLiteral("http://art/backdrop.jpg");
    EXPECT_EQ(compactHeaderUrl(withBackdrop, loaded), QStringLiteral("http://art/backdrop.jpg"));

    // The opacity is 1 - offset / 200, held between 0 and 1: 50 gives 0.75. A negative offset
    // stays fully opaque and 480 stays at 0.
    const std::vector<std::pair<double, double>> fades = {{-30, 1}, {0, 1}, {50, 0.75}, {200, 0}, {480, 0}};
    for (const auto& [offset, opacity] : fades) EXPECT_DOUBLE_EQ(compactHeaderOpacity(offset), opacity) << offset;
}

TEST(DetailPageRulesTest, MinutesLeftRoundHalvesUpAndNeverGoBelowZero)
{
    // Position and total are in seconds. 3570 of 3600 leaves 30 s, half a minute, which rounds up
    // to 1; 3510 leaves 90 s, which gives 2. A position past the total, or a missing total, gives
    // 0.
    const std::vector<std::tuple<std::int64_t, std::optional<std::int64_t>, int>> cases = {
        {0, 3600, 60}, {3570, 3600, 1}, {3510, 3600, 2}, {3600, 3600, 0}, {4000, 3600, 0}, {10, std::nullopt, 0}};
    for (const auto& [position, total, minutes] : cases) {
        EXPECT_EQ(minutesLeftOf(testing::progress(QStringLiteral("1"), StreamType::movie, position, total)), minutes) << position;
    }
}

} // namespace
} // namespace tavelin
