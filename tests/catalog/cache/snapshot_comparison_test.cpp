/*
 * Checks how a freshly loaded catalogue snapshot is compared with and merged into the one on
 * screen, and when two accounts count as the same selection. The snapshot tests start from one
 * generated sample, change a copy and give both to the static functions of CatalogSnapshot.
 * Argument order matters: the comparisons take the fresh snapshot first, merge takes the shown one
 * first. A section named in failedSections is unknown, while an empty section outside that set is
 * really empty.
 */
#include "app/catalog/cache/snapshot_comparison.h"
#include "tests/catalog/catalog_fixtures.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::generated;
using testing::generatedChannel;
using testing::generatedMovie;
using testing::generatedSeries;

// Ids start at 1, so the ids the tests add later, such as 7, 9, 50 and 99, are new ones. Repeated
// calls give equal snapshots, because the generators depend on the index alone.
CatalogSnapshot sample()
{
    CatalogSnapshot snapshot;
    snapshot.movies = generated(3, generatedMovie);
    snapshot.series = generated(2, generatedSeries);
    snapshot.liveStreams = generated(2, generatedChannel);
    snapshot.vodCategories = {{QStringLiteral("1"), QStringLiteral("Drama")}};
    snapshot.liveCategories = {{QStringLiteral("2"), QStringLiteral("News")}};
    return snapshot;
}

Series withEpisodes(Series series)
{
    series.seasonEpisodes.insertOrAssign(1, {Episode{QStringLiteral("e1"), QStringLiteral("Pilot")}});
    return series;
}

TEST(SnapshotComparison, DifferencesAndNewItems)
{
    const CatalogSnapshot shown = sample();
    struct Case {
        const char* what;
        std::function<void(CatalogSnapshot&)> change;
        bool differs;
        qsizetype newItems;
    };
    const std::vector<Case> cases = {
        {"nothing", [](CatalogSnapshot&) {}, false, 0},
        {"another order and a duplicate", [](CatalogSnapshot& s) {
             // Movies 1, 2, 3 become 3, 2, 1, and then 3 again. Four entries with three distinct
             // ids must still compare as equal, so neither order nor repeats may count.
             std::reverse(s.movies.begin(), s.movies.end());
             s.movies.append(s.movies.first());
         }, false, 0},
        {"one more movie", [](CatalogSnapshot& s) { s.movies.append(generatedMovie(99)); }, true, 1},
        {"a category renamed", [](CatalogSnapshot& s) { s.liveCategories[0].name = QStringLiteral("Haber"); }, true, 0},
        {"loaded episodes only", [](CatalogSnapshot& s) { s.series[0] = withEpisodes(s.series[0]); }, false, 0},
        {"a channel gone, two new", [](CatalogSnapshot& s) {
             // Channels 1, 2 become 2, 7, 8. The removal makes the snapshots differ but is not
             // subtracted from the new items: the count is 2, not the net growth of 1.
             s.liveStreams.removeFirst();
             s.liveStreams.append({generatedChannel(7), generatedChannel(8)});
         }, true, 2},
        {"a new series and a new channel", [](CatalogSnapshot& s) {
             // New items are added up over the sections, here one series and one channel.
             s.series.append(generatedSeries(50));
             s.liveStreams.append(generatedChannel(50));
         }, true, 2},
    };
    for (const Case& c : cases) {
        CatalogSnapshot fresh = shown;
        c.change(fresh);
        EXPECT_EQ(CatalogSnapshot::differsFrom(fresh, shown), c.differs) << c.what;
        EXPECT_EQ(CatalogSnapshot::countNewItems(fresh, shown), c.newItems) << c.what;
    }
    EXPECT_FALSE(CatalogSnapshot::differsFrom(CatalogSnapshot(), CatalogSnapshot()));
    EXPECT_EQ(CatalogSnapshot::countNewItems(CatalogSnapshot(), CatalogSnapshot()), 0);
}

TEST(SnapshotComparison, OnlyFailedSectionsKeepWhatWasShown)
{
    const CatalogSnapshot shown = sample();
    // The movie section failed: nothing is known about movies.
    CatalogSnapshot failedMovies = shown;
    // Clearing the list alone would read as the removal of all movies. The entry in failedSections
    // is what turns it into missing knowledge.
    failedMovies.movies.clear();
    failedMovies.failedSections.insert(CatalogSection::movies);
    EXPECT_FALSE(CatalogSnapshot::differsFrom(failedMovies, shown));
    EXPECT_EQ(CatalogSnapshot::merge(shown, failedMovies).movies, shown.movies);

    // The panel really has no channels any more: they go from the screen, as from the cache.
    CatalogSnapshot noChannels = shown;
    noChannels.liveStreams.clear();
    EXPECT_TRUE(CatalogSnapshot::differsFrom(noChannels, shown));
    EXPECT_TRUE(CatalogSnapshot::merge(shown, noChannels).liveStreams.isEmpty());

    CatalogSnapshot failedSeries = shown;
    failedSeries.series.clear();
    failedSeries.failedSections.insert(CatalogSection::series);
    EXPECT_EQ(CatalogSnapshot::merge(shown, failedSeries).series, shown.series);
}

TEST(SnapshotComparison, LoadedEpisodesSurviveAReloadWithTheSameModificationTime)
{
    CatalogSnapshot shown = sample();
    shown.series[0] = withEpisodes(shown.series[0]);
    shown.series[1] = withEpisodes(shown.series[1]);
    CatalogSnapshot fresh = sample();
    // One second is enough to make the shown episodes of this series stale. The first series keeps
    // its time and so keeps its episodes.
    fresh.series[1].added = fresh.series[1].added.addSeconds(1);
    // Series 9 has no shown counterpart to take episodes from, so merge must pass it through
    // unchanged.
    fresh.series.append(generatedSeries(9));

    const CatalogSnapshot merged = CatalogSnapshot::merge(shown, fresh);
    ASSERT_EQ(merged.series.size(), 3);
    EXPECT_EQ(merged.series[0].seasonEpisodes, shown.series[0].seasonEpisodes);
    EXPECT_TRUE(merged.series[1].seasonEpisodes.isEmpty());
    EXPECT_EQ(merged.series[2], fresh.series[2]);
    // The same instant given as a local time is another kind of time.
    fresh.series[0].added = fresh.series[0].added.toLocal();
    EXPECT_TRUE(CatalogSnapshot::merge(shown, fresh).series[0].seasonEpisodes.isEmpty());
}

TEST(SnapshotComparison, SameAccountSelection)
{
    const ProviderEndpoint endpoint(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("http://panel.example"), AccountSourceType::xtream);
    const ProviderAccount account(QStringLiteral("1"), QStringLiteral("A"), endpoint, Instant(), std::nullopt);
    EXPECT_TRUE(sameAccountSelection(account, account.copyWith(QStringLiteral("Renamed"))));
    const ProviderEndpoint otherUrl(QStringLiteral("u"), QStringLiteral("p2"), QStringLiteral("http://other.example"), AccountSourceType::xtream);
    // The id is still 1 here, so an equal id is not enough when the endpoint changes. The next
    // check is the reverse: an equal endpoint under another id.
    EXPECT_FALSE(sameAccountSelection(account, account.copyWith(std::nullopt, otherUrl)));
    EXPECT_FALSE(sameAccountSelection(account, ProviderAccount(QStringLiteral("2"), QStringLiteral("A"), endpoint, Instant(), std::nullopt)));
}

} // namespace
} // namespace tavelin
