/*
 * Checks how spotlight slides are picked and how the carousel turns its pages. The picking tests
 * give pickHeroItems lists of made-up films and a day number, so a result depends on its arguments
 * and not on the clock; HeroPicker is then asked repeatedly with one argument changed at a time.
 * The carousel tests move time by hand through ManualScheduler and record the jumps requested,
 * which makes the six-second period exact to the millisecond.
 */
#include "app/browse/hero/hero_carousel_state.h"
#include "app/browse/hero/hero_items.h"
#include "tests/support/manual_scheduler.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::ManualScheduler;

// The number gives id, name and cover, so films with different numbers never coincide. A
// description is what makes a film a preferred one in these tests.
Movie movie(int n, bool described, QString category = QStringLiteral("1"))
{
    Movie m;
    m.streamId = QString::number(n);
    m.name = QStringLiteral("Film %1").arg(n);
    m.categoryId = std::move(category);
    m.cover = QStringLiteral("http://img.example/%1.jpg").arg(n);
    if (described) m.description = QStringLiteral("About film %1").arg(n);
    return m;
}

// Keeps the order of the slides, so comparing two results compares their order as well as their
// films.
QStringList titles(const QList<HeroItem>& slides)
{
    QStringList names;
    for (const HeroItem& slide : slides) names.append(slide.title);
    return names;
}

const QList<MediaCategory> kCategories{{QStringLiteral("1"), QStringLiteral("Drama")}, {QStringLiteral("2"), QStringLiteral("Crime")}};

// Each case fixes how many slides come out and, where it matters, which films they may come from.
// Two described films among twelve are too few to stand alone, so all twelve compete for five
// places; four described ones are enough and fill four places by themselves.
TEST(PickHeroItemsTest, TheCandidatesAndThePreferredOnes)
{
    struct Case {
        const char* name;
        QList<Movie> movies;
        QSet<QString> hidden;
        qsizetype slides;
        QStringList onlyFrom; // every slide is one of these; empty: any
    };
    QList<Movie> twoDescribed;
    for (int i = 0; i < 12; ++i) twoDescribed.append(movie(i, i < 2));
    QList<Movie> fourDescribed;
    for (int i = 0; i < 12; ++i) fourDescribed.append(movie(i, i < 4));
    QList<Movie> noPoster{movie(1, true), movie(2, true), movie(3, true)};
    // Without a cover the third film drops out, which leaves two candidates, too few for a hero.
    noPoster[2].cover.clear();
    QList<Movie> bigCoverOnly = noPoster;
    // The third film still has no ordinary cover, so the three slides expected here prove that
    // coverBig alone is enough.
    bigCoverOnly[2].coverBig = QStringLiteral("http://img.example/big3.jpg");
    // Only the third film is in category 2. Hiding that category leaves two candidates and so no
    // slides.
    const QList<Movie> hiddenThird{movie(1, true), movie(2, true), movie(3, true, QStringLiteral("2"))};

    const Case cases[] = {
        {"two preferred of twelve: all twelve are candidates", twoDescribed, {}, 5, {}},
        {"four preferred: only they", fourDescribed, {}, 4, {QStringLiteral("Film 0"), QStringLiteral("Film 1"), QStringLiteral("Film 2"), QStringLiteral("Film 3")}},
        {"two candidates: no hero", noPoster, {}, 0, {}},
        {"a big cover is a poster", bigCoverOnly, {}, 3, {}},
        {"a hidden category's film is no candidate", hiddenThird, {QStringLiteral("2")}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<HeroItem> slides = pickHeroItems(ItemList<Movie>::of(c.movies), kCategories, c.hidden, 20000);
        EXPECT_EQ(slides.size(), c.slides);
        for (const QString& title : titles(slides)) {
            if (!c.onlyFrom.isEmpty()) EXPECT_TRUE(c.onlyFrom.contains(title)) << title.toStdString();
        }
    }
}

// Films 0 and 1 are the only described ones, so a third title among those seen must belong to an
// undescribed film. Thirty days are collected so that the check does not hang on a single day's
// pick.
TEST(PickHeroItemsTest, TwoPreferredOfTwelveLeaveTheOthersAChance)
{
    QList<Movie> movies;
    for (int i = 0; i < 12; ++i) movies.append(movie(i, i < 2));
    const auto list = ItemList<Movie>::of(movies);
    QSet<QString> seen;
    for (std::int64_t day = 20000; day < 20030; ++day) {
        for (const QString& title : titles(pickHeroItems(list, kCategories, {}, day))) seen.insert(title);
    }
    EXPECT_GT(seen.size(), 2) << "the undescribed films are picked too";
}

TEST(PickHeroItemsTest, OneDayGivesTheSameSlidesInTheSameOrder)
{
    QList<Movie> movies;
    for (int i = 0; i < 20; ++i) movies.append(movie(i, true));
    const QStringList today = titles(pickHeroItems(ItemList<Movie>::of(movies), kCategories, {}, 20500));
    // ItemList::of builds a second list from the same films, which shows that the pick follows the
    // content and the day, not the identity of the list.
    EXPECT_EQ(titles(pickHeroItems(ItemList<Movie>::of(movies), kCategories, {}, 20500)), today) << "a rebuilt catalogue, same day";
    bool changes = false;
    // Up to four further days are tried, because one day could happen to give the same slides. The
    // loop stops at the first that differs.
    for (std::int64_t day = 20501; day < 20505 && !changes; ++day) changes = titles(pickHeroItems(ItemList<Movie>::of(movies), kCategories, {}, day)) != today;
    EXPECT_TRUE(changes) << "other days show others";
}

// heroDayNumber takes microseconds since the epoch and counts whole UTC days.
TEST(PickHeroItemsTest, TheDayTurnsAtMidnightUtc)
{
    // Microseconds in a day: 24 × 3600 × 1,000,000.
    const std::int64_t day = 86'400'000'000;
    EXPECT_EQ(heroDayNumber(20000 * day), 20000);
    // The last microsecond before midnight still belongs to day 20000.
    EXPECT_EQ(heroDayNumber(20001 * day - 1), 20000);
    // Times before the epoch round down: plain integer division would give 0 here and make the
    // days on both sides of the epoch one.
    EXPECT_EQ(heroDayNumber(-1), -1);
}

// Three films are enough for a hero and all of them become slides, but their order is the
// picker's, so each slide is recognised by its title. Film 1 has every optional field, Film 2 has
// none beyond its description, and Film 3 differs by its category.
TEST(PickHeroItemsTest, ASlideTakesThePosterYearAndGenreItHas)
{
    Movie full = movie(1, true);
    full.coverBig = QStringLiteral("http://img.example/big1.jpg");
    full.backdropPath = QStringLiteral("http://img.example/back1.jpg");
    // The year is taken out of the middle of the text: "released 2019-04-02" gives "2019".
    full.releaseDate = QStringLiteral("released 2019-04-02");
    // Film 1 is in the category Drama, so a slide showing Thriller proves that a film's own genre
    // goes before the category's name.
    full.genre = QStringLiteral("Thriller");
    Movie bare = movie(2, true);
    Movie third = movie(3, true, QStringLiteral("2"));
    const QList<HeroItem> slides = pickHeroItems(ItemList<Movie>::of({full, bare, third}), kCategories, {}, 1);
    ASSERT_EQ(slides.size(), 3);
    for (const HeroItem& slide : slides) {
        SCOPED_TRACE(slide.title.toStdString());
        EXPECT_EQ(slide.contentType, QStringLiteral("movie"));
        EXPECT_EQ(slide.labelKey, QStringLiteral("search_content_movie"));
        if (slide.title == QStringLiteral("Film 1")) {
            EXPECT_EQ(slide.posterUrl, QStringLiteral("http://img.example/big1.jpg"));
            EXPECT_EQ(slide.backdropUrl, QStringLiteral("http://img.example/back1.jpg"));
            EXPECT_EQ(slide.year, QStringLiteral("2019"));
            EXPECT_EQ(slide.genre, QStringLiteral("Thriller"));
        } else if (slide.title == QStringLiteral("Film 2")) {
            EXPECT_EQ(slide.posterUrl, QStringLiteral("http://img.example/2.jpg"));
            EXPECT_EQ(slide.year, QString());
            EXPECT_EQ(slide.genre, QStringLiteral("Drama")) << "no genre: its category's name";
        } else {
            EXPECT_EQ(slide.genre, QStringLiteral("Crime"));
        }
    }

    Series show;
    show.seriesId = QStringLiteral("9");
    show.name = QStringLiteral("Harbour");
    show.cover = QStringLiteral("http://img.example/s9.jpg");
    show.categoryId = QStringLiteral("7");
    // The same series three times makes three slides, so equal entries are not merged. Its
    // category "7" is not in kCategories, which leaves the genre empty.
    const QList<HeroItem> shows = pickHeroItems(ItemList<Series>::of({show, show, show}), kCategories, {}, 1);
    ASSERT_EQ(shows.size(), 3);
    EXPECT_EQ(shows.first().labelKey, QStringLiteral("search_content_series"));
    EXPECT_EQ(shows.first().genre, QString()) << "an unknown category has no name";
}

// One picker is asked with a changed list, then with the first list again, then with a hidden
// category. The two changed requests must come out empty, so a result kept from an earlier call
// would show.
TEST(HeroPickerTest, PicksAgainOnlyForOtherListsAnotherDayOrOtherHiddenCategories)
{
    QList<Movie> movies;
    for (int i = 0; i < 10; ++i) movies.append(movie(i, true));
    const auto list = ItemList<Movie>::of(movies);
    HeroPicker<Movie> picker;
    const QList<HeroItem>* first = &picker.pick(list, kCategories, {}, 100);
    // The titles are copied out at once, because pick returns a reference and later calls on the
    // same picker may change what it refers to.
    const QStringList shown = titles(*first);
    EXPECT_EQ(titles(picker.pick(list, kCategories, {}, 100)), shown);

    movies.removeFirst();
    // Two films, Film 1 and Film 2, are left in this list, too few for a hero. A stale answer
    // would still hold slides.
    const auto smaller = ItemList<Movie>::of(movies.mid(0, 2));
    EXPECT_TRUE(picker.pick(smaller, kCategories, {}, 100).isEmpty()) << "another list object is picked from anew";
    EXPECT_EQ(titles(picker.pick(list, kCategories, {}, 100)), shown);
    QSet<QString> all{QStringLiteral("1")};
    // All ten films have the helper's default category "1", so hiding it removes every candidate.
    EXPECT_TRUE(picker.pick(list, kCategories, all, 100).isEmpty()) << "hiding the category leaves nothing";
}

// With three slides the jumps fall at 6, 12 and 18 seconds and go to pages 1, 2 and 0. The page
// then moves to 2 by settle, and a change of the slide count has to start the period afresh.
TEST(HeroCarouselStateTest, AdvancesEverySixSecondsAndWrapsAround)
{
    auto scheduler = std::make_shared<ManualScheduler>();
    HeroCarouselState carousel(scheduler);
    QList<int> jumps;
    QObject::connect(&carousel, &HeroCarouselState::jumpRequested, [&](int page) { jumps.append(page); });
    carousel.setItemCount(3);
    carousel.setAttached(true);
    scheduler->advance(5999ms);
    EXPECT_TRUE(jumps.isEmpty());
    scheduler->advance(1ms);
    scheduler->advance(12s);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(jumps, (QList<int>{1, 2, 0}));
    EXPECT_EQ(carousel.currentIndex(), 0);

    carousel.settle(2);
    scheduler->advance(4s);
    // The count changes four seconds into the period. Five seconds later nine have passed without
    // a jump, and the tenth brings the jump from page 2 to page 3.
    carousel.setItemCount(5);
    scheduler->advance(5s);
    EXPECT_EQ(jumps.size(), 3) << "five slides: the period starts again";
    scheduler->advance(1s);
    EXPECT_EQ(jumps.last(), 3);
    carousel.setItemCount(5);
    scheduler->advance(6s);
    EXPECT_EQ(jumps.last(), 4) << "the same count keeps the running period";
}

// The timer depends on the slide count and the jump on being attached: two slides start the timer
// even while detached, but a period that ends then asks for no jump.
TEST(HeroCarouselStateTest, NoTimerForOneSlideNorAfterRemovalAndNoJumpWhileDetached)
{
    auto scheduler = std::make_shared<ManualScheduler>();
    HeroCarouselState carousel(scheduler);
    int jumps = 0;
    QObject::connect(&carousel, &HeroCarouselState::jumpRequested, [&] { ++jumps; });
    carousel.setItemCount(1);
    EXPECT_FALSE(carousel.isAdvancing());
    carousel.setItemCount(2);
    EXPECT_TRUE(carousel.isAdvancing());
    scheduler->advance(6s);
    EXPECT_EQ(jumps, 0) << "no page view to move";
    carousel.setAttached(true);
    scheduler->advance(6s);
    EXPECT_EQ(jumps, 1);
    // release has to cancel the scheduled call as well as clear the flag, hence the check that the
    // scheduler has nothing pending.
    carousel.release();
    EXPECT_FALSE(carousel.isAdvancing());
    EXPECT_EQ(scheduler->pendingCount(), 0);
    EXPECT_EQ(carousel.currentIndex(), 0);
}

} // namespace
} // namespace tavelin
