// What a refresh of a shown catalogue costs on the UI thread: differsFrom,
// merge and countNewItems over two snapshots of 100 000 films (plus 30 000
// series and 20 000 channels), once unchanged and once with 1 % renamed, 500
// new and 500 gone; against comparing the two snapshots field by field.
#include "app/catalog/cache/snapshot_comparison.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tavelin;

// Every field is computed from the loop index alone, so two calls give equal contents in
// separately built lists. The three id ranges are 100000 to 199999 for films, 5000 to 34999 for
// series and 900000 to 919999 for channels.
CatalogSnapshot generatedSnapshot()
{
    CatalogSnapshot snapshot;
    for (int i = 0; i < 100000; ++i) {
        Movie movie;
        movie.streamId = QString::number(100000 + i);
        movie.name = QStringLiteral("Generated Feature Film Number %1 (%2)").arg(i).arg(1950 + i % 75);
        // The LL suffix keeps the product in 64 bits: film 1 gets 1500000037000 milliseconds, far
        // beyond a 32-bit int. Films lie 37 seconds apart, in rising order.
        movie.added = Instant::fromMillisecondsSinceEpoch((1500000000LL + i * 37) * 1000);
        movie.categoryId = QString::number(100 + i % 250);
        movie.rating = (i % 100) / 10.0;
        // The index goes in as hexadecimal, so film 255 gets "aff" before the fixed tail and no
        // two films share an address.
        movie.icon = QStringLiteral("https://image.tmdb.example/t/p/w600/a%1b7c9d0e1f2a3b4c5d6e7f8a9.jpg").arg(i, 0, 16);
        movie.cover = movie.icon;
        movie.coverBig = movie.icon;
        movie.containerExtension = QStringLiteral("mkv");
        snapshot.movies.append(movie);
    }
    for (int i = 0; i < 30000; ++i) {
        Series series;
        series.seriesId = QString::number(5000 + i);
        series.name = QStringLiteral("Generated Series %1").arg(i);
        series.added = Instant::fromMillisecondsSinceEpoch((1600000000LL + i * 11) * 1000);
        series.categoryId = QString::number(400 + i % 90);
        series.icon = QStringLiteral("https://image.tmdb.example/t/p/w600/s%1.jpg").arg(i, 0, 16);
        series.cover = series.icon;
        series.rating = (i % 100) / 10.0;
        snapshot.series.append(series);
    }
    for (int i = 0; i < 20000; ++i) {
        LiveStream channel;
        channel.name = QStringLiteral("TR: Generated Channel %1 HD").arg(i);
        channel.streamId = QString::number(900000 + i);
        channel.iconUrl = QStringLiteral("http://logos.example/channel/%1.png").arg(i);
        channel.categoryId = QString::number(i % 60);
        channel.channelId = QStringLiteral("generated%1.tr").arg(i);
        snapshot.liveStreams.append(channel);
    }
    // The id ranges repeat the moduli used above (100 to 349, 400 to 489, 0 to 59), so each item's
    // category exists. Change both together.
    for (int i = 0; i < 250; ++i) snapshot.vodCategories.append({QString::number(100 + i), QStringLiteral("Films %1").arg(i)});
    for (int i = 0; i < 90; ++i) snapshot.seriesCategories.append({QString::number(400 + i), QStringLiteral("Series %1").arg(i)});
    for (int i = 0; i < 60; ++i) snapshot.liveCategories.append({QString::number(i), QStringLiteral("Channels %1").arg(i)});
    return snapshot;
}

const CatalogSnapshot& shown()
{
    static const CatalogSnapshot snapshot = generatedSnapshot();
    return snapshot;
}

// A reload with the same items, built anew (as a reload is: no shared lists).
const CatalogSnapshot& unchanged()
{
    static const CatalogSnapshot snapshot = generatedSnapshot();
    return snapshot;
}

const CatalogSnapshot& changed()
{
    static const CatalogSnapshot snapshot = [] {
        CatalogSnapshot fresh = generatedSnapshot();
        // Renames films 0, 100, 200 and so on, 1,000 in all. The removal below takes five of them
        // along, so 995 renamed films remain.
        for (int i = 0; i < fresh.movies.size(); i += 100) fresh.movies[i].name += QStringLiteral(" [4K]");
        fresh.movies.remove(0, 500);
        for (int i = 0; i < 500; ++i) {
            // Copies the last film before appending, so growing the list cannot disturb the
            // source. All 500 additions carry film 99999's fields and differ in their id alone,
            // which starts at 900000 to stay clear of the existing film ids. The list is back at
            // 100,000 entries afterwards.
            Movie movie = fresh.movies.last();
            movie.streamId = QString::number(900000 + i);
            fresh.movies.append(movie);
        }
        return fresh;
    }();
    return snapshot;
}

void refresh(benchmark::State& state, const CatalogSnapshot& fresh)
{
    qsizetype newItems = 0;
    for (auto _ : state) {
        const bool differs = CatalogSnapshot::differsFrom(fresh, shown());
        // Merging is paid for only when something differs; otherwise the shown snapshot is copied.
        // The unchanged run therefore measures the comparison, that copy and the count below.
        const CatalogSnapshot next = differs ? CatalogSnapshot::merge(shown(), fresh) : shown();
        // Counted on both paths, even when nothing differs. The inputs stay constant, so the last
        // iteration's value stands for the whole run.
        newItems = CatalogSnapshot::countNewItems(fresh, shown());
        benchmark::DoNotOptimize(next);
    }
    state.counters["new_items"] = static_cast<double>(newItems);
}

void BM_RefreshUnchanged(benchmark::State& state) { refresh(state, unchanged()); }
void BM_RefreshChanged(benchmark::State& state) { refresh(state, changed()); }

void BM_FieldByFieldEqualityUnchanged(benchmark::State& state)
{
    // Equal contents leave no early way out at a first difference, so this is the longest path the
    // comparison can take.
    for (auto _ : state) benchmark::DoNotOptimize(unchanged() == shown());
}

BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldByFieldEqualityUnchanged)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
