/*
 * Checks the small rules a detail page is built from: episode order, where a series resumes,
 * progress fractions, name cleaning, trailer links, release years and category names. The episode
 * rules build on one another: flattenSeriesEpisodes puts the episodes into one ordered list, and
 * the resume and season functions return positions in that list. Missing data is part of most
 * tables here, and the functions answer it with an empty optional, an empty text or a fallback.
 */
#include "app/browse/detail/detail_rules.h"

#include "tests/browse/browse_fixtures.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::episode;
using testing::progress;
using testing::series;

// Season 1 holds three episodes and season 2 one. Once sorted, the positions are s1e1 = 0, s1e2 =
// 1, s1e3 = 2 and s2e1 = 3, which are the numbers the resume cases below expect.
Series threeEpisodes()
{
    Series s = series(QStringLiteral("10"), QStringLiteral("Show"));
    // Seasons and episodes out of order, as providers send them.
    s.seasonEpisodes.insertOrAssign(2, {episode(QStringLiteral("s2e1"), 2, 1)});
    s.seasonEpisodes.insertOrAssign(1, {episode(QStringLiteral("s1e3"), 1, 3), episode(QStringLiteral("s1e1"), 1, 1), episode(QStringLiteral("s1e2"), 1, 2)});
    return s;
}

QStringList idsOf(const QList<Episode>& episodes)
{
    QStringList ids;
    for (const Episode& e : episodes) ids.append(e.id);
    return ids;
}

ContinueWatchingState watching(std::vector<WatchProgress> entries) { return ContinueWatchingLoaded{std::move(entries)}; }

TEST(DetailRulesTest, EpisodesPlayInSeasonThenEpisodeOrder)
{
    const Series show = threeEpisodes();
    EXPECT_EQ(idsOf(flattenSeriesEpisodes(show)), (QStringList{"s1e1", "s1e2", "s1e3", "s2e1"}));
    // The step after the last episode of a season leads to the first of the next season. The last
    // episode of all and an unknown id both have no successor.
    EXPECT_EQ(nextEpisodeAfter(show, QStringLiteral("s1e3"))->id, QStringLiteral("s2e1"));
    EXPECT_FALSE(nextEpisodeAfter(show, QStringLiteral("s2e1")).has_value());
    EXPECT_FALSE(nextEpisodeAfter(show, QStringLiteral("missing")).has_value());
}

TEST(DetailRulesTest, ThePrimaryActionAndTheResumePointFollowTheProgress)
{
    const Series show = threeEpisodes();
    const QList<Episode> episodes = flattenSeriesEpisodes(show);
    const QString id = QStringLiteral("10");
    // Each row gives the label of the main button and the position to resume at. At 96 % of s1e2
    // the position moves from 1 to 2 and the label offers the next episode; at 96 % of s2e1
    // nothing follows, so position 3 stays and the label is the resume one. Without a total no
    // share can be worked out, so the episode counts as unfinished.
    const struct {
        const char* name;
        ContinueWatchingState state;
        StreamType type;
        std::optional<Series> details;
        QString label;
        std::optional<int> resume;
    } cases[] = {
        {"no entry", watching({}), StreamType::series, show, QStringLiteral("detail_play"), std::nullopt},
        {"list not loaded", ContinueWatchingLoading{}, StreamType::series, show, QStringLiteral("detail_play"), std::nullopt},
        {"96 % of S1E2, S1E3 follows", watching({progress(QStringLiteral("s1e2"), StreamType::series, 96, 100, id)}), StreamType::series, show,
            QStringLiteral("detail_next_episode"), 2},
        {"96 % of the last episode", watching({progress(QStringLiteral("s2e1"), StreamType::series, 96, 100, id)}), StreamType::series, show,
            QStringLiteral("detail_resume"), 3},
        {"half of S1E2", watching({progress(QStringLiteral("s1e2"), StreamType::series, 50, 100, id)}), StreamType::series, show,
            QStringLiteral("detail_resume"), 1},
        {"no total duration", watching({progress(QStringLiteral("s1e3"), StreamType::series, 5000, std::nullopt, id)}), StreamType::series, show,
            QStringLiteral("detail_resume"), 2},
        {"details not loaded yet", watching({progress(QStringLiteral("s1e2"), StreamType::series, 96, 100, id)}), StreamType::series, std::nullopt,
            QStringLiteral("detail_resume"), 2},
        {"episode no longer listed", watching({progress(QStringLiteral("gone"), StreamType::series, 10, 100, id)}), StreamType::series, show,
            QStringLiteral("detail_resume"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The label comes from the series details, which may be absent, while the position comes
        // from the episode list, which is passed in for each row. That is why the row without
        // details keeps the resume label and still moves on to position 2.
        EXPECT_EQ(primaryActionLabelKey(c.state, id, c.type, c.details), c.label);
        EXPECT_EQ(resumeEpisodeIndex(episodes, c.state, id), c.resume);
    }
    // A movie resumes whatever its progress.
    EXPECT_EQ(primaryActionLabelKey(watching({progress(QStringLiteral("5"), StreamType::movie, 99, 100)}), QStringLiteral("5"), StreamType::movie,
                  std::nullopt),
        QStringLiteral("detail_resume"));
    // Season 2 begins at position 3. A season that is not in the list falls back to position 0,
    // the first episode.
    EXPECT_EQ(firstEpisodeIndexOfSelectedSeason(episodes, 2), 3);
    EXPECT_EQ(firstEpisodeIndexOfSelectedSeason(episodes, 7), 0);
}

TEST(DetailRulesTest, ProgressFractions)
{
    EXPECT_DOUBLE_EQ(progressFractionOf(progress(QStringLiteral("1"), StreamType::movie, 30, 120)), 0.25);
    // A position past the end is capped: 300 of 120 gives 1.0 and not 2.5.
    EXPECT_DOUBLE_EQ(progressFractionOf(progress(QStringLiteral("1"), StreamType::movie, 300, 120)), 1.0);
    EXPECT_DOUBLE_EQ(progressFractionOf(progress(QStringLiteral("1"), StreamType::movie, 30, std::nullopt)), 0.0);
    // The second entry has a total of 0, which must not be divided by. For an episode that means
    // no fraction at all, the same answer as for an episode without an entry, whereas
    // progressFractionOf gives 0.0 when the total is missing.
    const ContinueWatchingState state = watching({progress(QStringLiteral("e1"), StreamType::series, 50, 200, QStringLiteral("10")),
        progress(QStringLiteral("e2"), StreamType::series, 50, 0, QStringLiteral("10"))});
    EXPECT_EQ(episodeProgressFraction(state, QStringLiteral("e1")), 0.25);
    EXPECT_FALSE(episodeProgressFraction(state, QStringLiteral("e2")).has_value());
    EXPECT_FALSE(episodeProgressFraction(state, QStringLiteral("e3")).has_value());
}

TEST(DetailRulesTest, ChannelNamesLoseSymbolsAndExtraBlanks)
{
    // Removing a symbol leaves the blanks around it behind, so runs of blanks shrink to one and
    // both ends are trimmed: "  ★ Sports  HD ★ " ends as "Sports HD". The escaped rows are UTF-8
    // bytes and go through fromUtf8. The last row shows that an ordinary name comes back
    // unchanged.
    const struct {
        QString name;
        QString cleaned;
    } cases[] = {
        {QStringLiteral("  ★ Sports  HD ★ "), QStringLiteral("Sports HD")},
        {QString::fromUtf8("News \xF0\x9F\x93\xBA  24"), QStringLiteral("News 24")},
        {QString::fromUtf8("Kids\xE2\x80\x8D\xEF\xB8\x8F TV\xEE\x80\x80"), QStringLiteral("Kids TV")},
        {QString::fromUtf8("\xE1\xB4\xB4\xE1\xB4\xB0 Film\xE2\x81\xBA"), QStringLiteral("Film")},
        {QStringLiteral("TRT 1"), QStringLiteral("TRT 1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(cleanChannelName(c.name), c.cleaned);
    }
}

TEST(DetailRulesTest, OnlyTrailersOnTheVideoSiteBecomeLinks)
{
    // A bare id must have 11 characters once trimmed, so the one with 12 gives no link. A full
    // address is returned as it was written, capitals included, but only with https and a host
    // that matches as a whole: a known host name inside a longer one does not count, whether it
    // stands at the front or at the end.
    const struct {
        const char* trailer;
        std::optional<QString> url;
    } cases[] = {
        {" dQw4w9WgXcQ ", QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")},
        {"a_b-c1234_Z", QStringLiteral("https://www.youtube.com/watch?v=a_b-c1234_Z")},
        {"dQw4w9WgXcQx", std::nullopt},
        {"https://youtu.be/dQw4w9WgXcQ", QStringLiteral("https://youtu.be/dQw4w9WgXcQ")},
        {"https://M.YouTube.com/watch?v=x", QStringLiteral("https://M.YouTube.com/watch?v=x")},
        {"https://youtube.com/watch?v=x", QStringLiteral("https://youtube.com/watch?v=x")},
        {"http://www.youtube.com/watch?v=x", std::nullopt},
        {"https://youtube.com.example.org/watch?v=x", std::nullopt},
        {"https://notyoutube.com/watch?v=x", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trailer);
        EXPECT_EQ(trailerUrlOf(QString::fromUtf8(c.trailer)), c.url);
    }
}

TEST(DetailRulesTest, ReleaseYearsAndCategoryNames)
{
    // The blanks are trimmed first, and then the text must begin with four digits. "199" is too
    // short, and "May 2019" shows that a year further on is not searched for.
    EXPECT_EQ(releaseYearOf(QStringLiteral(" 2019-05-01 ")), 2019);
    EXPECT_EQ(releaseYearOf(QStringLiteral("1999")), 1999);
    EXPECT_FALSE(releaseYearOf(QStringLiteral("199")).has_value());
    EXPECT_FALSE(releaseYearOf(QStringLiteral("May 2019")).has_value());

    CatalogSnapshot snapshot;
    // Both lists use the id "1" on purpose: ids are unique only within a list, so the flag for
    // live must choose the right one. An unknown id and an absent catalogue both give an empty
    // name.
    snapshot.vodCategories = {{QStringLiteral("1"), QStringLiteral("Drama")}};
    snapshot.liveCategories = {{QStringLiteral("1"), QStringLiteral("News")}};
    EXPECT_EQ(categoryNameOf(QStringLiteral("1"), snapshot, false), QStringLiteral("Drama"));
    EXPECT_EQ(categoryNameOf(QStringLiteral("1"), snapshot, true), QStringLiteral("News"));
    EXPECT_EQ(categoryNameOf(QStringLiteral("2"), snapshot, true), QString());
    EXPECT_EQ(categoryNameOf(QStringLiteral("1"), std::nullopt, true), QString());
}

} // namespace
} // namespace tavelin
