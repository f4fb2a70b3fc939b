// What a user waits for while browsing a catalogue of 200 000 films: one
// keystroke of the tab search (titles folded once per list, as the search
// keeps them) and one switch of the category rail with the default order,
// each against a plain linear scan of the same titles.
#include "app/browse/content/content_browser_model.h"
#include "app/browse/search/search_match.h"
#include "app/catalog/lists/user_list_use_cases.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/providers/accounts/account_use_cases.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace tavelin;

constexpr int kTitles = 200000;

// Built on the first call and then shared. The accented words, such as "İstanbul" and "Çay", make
// the case-insensitive search deal with more than ASCII.
const QStringList& words()
{
    static const QStringList list = {"Star", "Dark", "Night", "Çay", "İstanbul", "Love", "War", "Return", "Great", "Last", "Secret", "Gölge",
        "Amélie", "König", "River", "City", "Shadow", "Ocean", "Fire", "Winter", "Garden", "Família", "Señor", "Blue", "Road", "Hunter", "Dream",
        "Silent", "Golden", "Empire", "Stranger", "Kingdom", "Island", "Ghost", "Storm", "Legend", "Heart", "Machine", "Planet", "Desert"};
    return list;
}

// The fixed seed repeats the same draws on every run with the same standard library, so timings
// and match counts can be compared. Adding, removing or reordering a draw changes the titles and
// dates that follow it.
CatalogSnapshot generatedCatalogue()
{
    std::mt19937 random(20260115);
    std::uniform_int_distribution<int> word(0, static_cast<int>(words().size()) - 1);
    std::uniform_int_distribution<int> length(1, 4);
    CatalogSnapshot snapshot;
    snapshot.movies.reserve(kTitles);
    for (int i = 0; i < kTitles; ++i) {
        Movie movie;
        movie.streamId = QString::number(100000 + i);
        QStringList title;
        for (int n = length(random); n > 0; --n) title.append(words()[word(random)]);
        // One to four words, repeats allowed, then a year from 1950 to 2024: film 76 has the id
        // 100076, ends in "(1951)" and belongs to category 176.
        movie.name = title.join(u' ') + QStringLiteral(" (") + QString::number(1950 + i % 75) + u')';
        // The ids run from 100 to 299 in turn, which gives each of the 200 categories exactly 1000
        // films.
        movie.categoryId = QString::number(100 + i % 200);
        // Seconds from 1500000000 to 1599999999, times 1000 for milliseconds. The dates do not
        // follow the list order, so sorting by them has real work to do.
        movie.added = Instant::fromMillisecondsSinceEpoch((1500000000LL + (random() % 100000000)) * 1000);
        movie.rating = (i % 100) / 10.0;
        movie.cover = QStringLiteral("https://image.example/w600/%1.jpg").arg(i, 0, 16);
        snapshot.movies.append(movie);
    }
    // These ids must cover the same range as categoryId above, or films would belong to categories
    // the snapshot does not list.
    for (int i = 0; i < 200; ++i) snapshot.vodCategories.append({QString::number(100 + i), QStringLiteral("Films %1").arg(i)});
    return snapshot;
}

// The first caller pays for generating the films. Each benchmark calls this before its timed loop,
// so that cost stays out of the results.
const CatalogSnapshot& catalogue()
{
    static const CatalogSnapshot snapshot = generatedCatalogue();
    return snapshot;
}

const QString& nameOf(const Movie& movie) { return movie.name; }

// The query after the user typed "sta".
const QString kQuery = QStringLiteral("sta");

// Times the matching alone: the list and the cache are made once and reused, so each iteration
// repeats the keystroke over titles that are already folded.
void BM_SearchKeystroke(benchmark::State& state)
{
    const ItemList<Movie> items = ItemList<Movie>::of(catalogue().movies);
    FoldedTitleCache cache;
    // The titles were folded on the first keystroke into this list.
    filterBySearchText(items, nameOf, QStringLiteral("s"), cache);
    qsizetype found = 0;
    for (auto _ : state) {
        const ItemList<Movie> result = filterBySearchText(items, nameOf, kQuery, cache);
        found = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["matches"] = static_cast<double>(found);
}

// The baseline folds nothing ahead and compares each name afresh. It collects pointers instead of
// copying films, which is sound because the static catalogue outlives them.
void BM_SearchKeystrokeLinearScan(benchmark::State& state)
{
    const QList<Movie>& movies = catalogue().movies;
    qsizetype found = 0;
    for (auto _ : state) {
        std::vector<const Movie*> result;
        for (const Movie& movie : movies) {
            // A match may start inside a word: "sta" is found in "İstanbul" as well as in "Star".
            if (movie.name.contains(kQuery, Qt::CaseInsensitive)) result.push_back(&movie);
        }
        found = static_cast<qsizetype>(result.size());
        benchmark::DoNotOptimize(result);
    }
    state.counters["matches"] = static_cast<double>(found);
}

// The four user lists stand empty: a category switch does not reach them.
ContentBrowserSources emptyLists(const std::shared_ptr<StateHolder<HomeContentState>>& content)
{
    // The four controllers share this logger and the selected-account use case. Only the content
    // holder comes from the caller, who keeps it to emit the catalogue.
    auto logger = std::make_shared<AppLogger>();
    auto selected = std::make_shared<GetSelectedAccount>(nullptr, logger);
    auto analytics = std::make_shared<NoopAnalytics>();
    ContentBrowserSources sources;
    sources.content = content;
    sources.favorites = std::make_shared<FavoritesController>(
        std::make_shared<LoadFavoritesUseCase>(nullptr, logger), std::make_shared<ToggleFavoriteUseCase>(nullptr, logger), selected, logger, analytics);
    sources.watchLater = std::make_shared<WatchLaterController>(std::make_shared<LoadWatchLaterUseCase>(nullptr, logger),
        std::make_shared<ToggleWatchLaterUseCase>(nullptr, logger), selected, logger, analytics);
    sources.continueWatching = std::make_shared<ContinueWatchingController>(std::make_shared<LoadContinueWatchingUseCase>(nullptr, logger),
        std::make_shared<SaveProgressUseCase>(nullptr, logger), std::make_shared<RemoveProgressUseCase>(nullptr, logger), selected, logger);
    sources.categoryVisibility = std::make_shared<CategoryVisibilityController>(std::make_shared<LoadCategoryVisibilityUseCase>(nullptr, logger),
        std::make_shared<SaveCategoryVisibilityUseCase>(nullptr, logger), selected, nullptr, logger, analytics);
    return sources;
}

// Times selectCategory on a model that already exists; building the sources, the account and the
// model happens once, before the loop.
void BM_CategorySwitch(benchmark::State& state)
{
    auto content = std::make_shared<StateHolder<HomeContentState>>(HomeContentState::initial());
    const ProviderAccount account(QStringLiteral("a"), QStringLiteral("Panel"),
        ProviderEndpoint(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("http://panel.example"), AccountSourceType::xtream), Instant(),
        Instant());
    // Emitted before the model is made, so the model starts from a loaded catalogue and not from
    // the initial state.
    content->emitState(HomeContentState::loaded(account, catalogue()));
    MovieBrowserModel model(emptyLists(content));
    int next = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        // Steps through 100 to 299 and then starts over, so no two iterations in a row ask for the
        // same category and each one is a real switch.
        model.selectCategory(QString::number(100 + (next++ % 200)));
        shown = model.state().items.size();
    }
    state.counters["items"] = static_cast<double>(shown);
    // Records which order was timed: 1 means the model sorted by recently added, 0 that its order
    // was another one and the figures describe that instead.
    state.counters["sorted_by_recently_added"] = model.state().sortOrder == ContentSortOrder::recentlyAdded ? 1 : 0;
}

// Compares the category of all 200000 films and keeps 1000 of them in catalogue order. No sorting
// is part of this time, which matters when setting it beside the model's switch.
void BM_CategorySwitchLinearScan(benchmark::State& state)
{
    const QList<Movie>& movies = catalogue().movies;
    int next = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        // Built once per iteration, outside the inner loop, so the scan pays for comparing ids and
        // not for making the text 200000 times.
        const QString category = QString::number(100 + (next++ % 200));
        std::vector<const Movie*> result;
        for (const Movie& movie : movies) {
            if (movie.categoryId == category) result.push_back(&movie);
        }
        shown = static_cast<qsizetype>(result.size());
        benchmark::DoNotOptimize(result);
    }
    state.counters["items"] = static_cast<double>(shown);
}

// No iteration count is set, so the library repeats each benchmark until its timing settles. The
// counters hold the value of the last iteration, not a sum.
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeLinearScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategorySwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategorySwitchLinearScan)->Unit(benchmark::kMillisecond);

} // namespace

// The generated main creates no QCoreApplication, so nothing timed here may depend on a running
// event loop.
BENCHMARK_MAIN();
