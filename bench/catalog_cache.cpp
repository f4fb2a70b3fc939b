// The catalogue cache with a catalogue of 100 000 films, 30 000 series and
// 20 000 channels:
// - reading it back at start-up (cachedSnapshot, in a new run: every box is
//   opened from disk and decrypted), against reading and parsing the same
//   entry texts from one plain JSON file, with and without building records,
//   and from one plain SQLite file on one thread (the select alone, and the
//   select with parsing and building the records);
// - its first write (the diffs and both boxes of every list), against putting
//   the same entry texts into the boxes in one transaction each.
// Each also reports the longest time the UI thread went without running its
// event loop ("ui_block_ms", how late a 1 ms timer came) and the most
// processor time it spent between two turns ("ui_busy_ms"); two more runs
// split that time between the cache's own work and the box store's opening
// and closing. The cached snapshot and its plain SQLite baseline also give
// the processor time of every thread of the run ("cpu_ms"): the work that
// the workers spread, and that a loaded machine has to find room for.
#include "app/catalog/cache/catalog_box_store.h"
#include "app/catalog/cache/catalog_cache_entries.h"
#include "app/catalog/loading/catalog_repository.h"
#include "app/core/when_all.h"
#include "app/storage/local_box_opener.h"
#include "app/storage/secure_box_manager.h"
#include "bench/ui_block_meter.h"
#include "platform/boxes/box_store.h"
#include "platform/securestore/in_memory_secure_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <random>

#include <time.h>

namespace {

using namespace tavelin;
using bench::runMeasuringBlocks;
using bench::UiBlocks;

constexpr int kMovies = 100000;
constexpr int kSeries = 30000;
constexpr int kChannels = 20000;
const ProviderEndpoint& benchEndpoint()
{
    static const ProviderEndpoint endpoint(QStringLiteral("bench"), QStringLiteral("secret"), QStringLiteral("http://panel.example:8080"),
        AccountSourceType::xtream);
    return endpoint;
}
const QString kAccount = benchEndpoint().accountKey();

// Lists shaped like a real panel's after mapping: pictures on a CDN,
// release years in the names, ratings with one decimal.
struct Catalogue {
    QList<Movie> movies;
    QList<Series> series;
    QList<LiveStream> channels;
    QList<MediaCategory> vodCategories;
    QList<MediaCategory> seriesCategories;
    QList<MediaCategory> liveCategories;
};

const Catalogue& catalogue()
{
    static const Catalogue data = [] {
        std::mt19937 random(7);
        Catalogue out;
        out.movies.reserve(kMovies);
        for (int i = 0; i < kMovies; ++i) {
            Movie movie;
            movie.streamId = QString::number(100000 + i);
            movie.name = QStringLiteral("Generated Feature Film Number %1 (%2)").arg(i).arg(1950 + i % 75);
            movie.added = Instant::fromMillisecondsSinceEpoch((1500000000LL + i * 37) * 1000);
            movie.categoryId = QString::number(100 + i % 250);
            movie.rating = static_cast<double>(random() % 100) / 10.0;
            movie.icon = QStringLiteral("https://image.tmdb.example/t/p/w600/a%1b7c9d0e1f2a3b4c5d6e7f8a9.jpg").arg(i, 0, 16);
            movie.cover = movie.icon;
            movie.coverBig = movie.icon;
            movie.containerExtension = i % 3 ? QStringLiteral("mkv") : QStringLiteral("mp4");
            out.movies.append(movie);
        }
        for (int i = 0; i < kSeries; ++i) {
            Series series;
            series.seriesId = QString::number(5000 + i);
            series.name = QStringLiteral("Generated Series %1").arg(i);
            series.added = Instant::fromMillisecondsSinceEpoch((1600000000LL + i * 11) * 1000);
            series.categoryId = QString::number(400 + i % 90);
            series.description = QStringLiteral("Season after season of a generated story, number %1, as panels describe them in a line or two.").arg(i);
            series.icon = QStringLiteral("https://image.tmdb.example/t/p/w600/s%1.jpg").arg(i, 0, 16);
            series.cover = series.icon;
            series.releaseDate = QStringLiteral("2019-05-17");
            series.genre = QStringLiteral("Drama, Crime");
            series.cast = QStringLiteral("First Actor, Second Actor, Third Actor");
            series.rating = static_cast<double>(random() % 100) / 10.0;
            series.backdropPath = QStringLiteral("https://image.tmdb.example/t/p/w1280/b%1.jpg").arg(i, 0, 16);
            out.series.append(series);
        }
        for (int i = 0; i < kChannels; ++i) {
            LiveStream channel;
            channel.name = QStringLiteral("TR: Generated Channel %1 HD").arg(i);
            channel.streamId = QString::number(900000 + i);
            channel.iconUrl = QStringLiteral("http://logos.example/channel/%1.png").arg(i);
            channel.categoryId = QString::number(i % 60);
            channel.channelId = QStringLiteral("generated%1.tr").arg(i);
            channel.tvArchive = i % 5 == 0 ? 1 : 0;
            channel.tvArchiveDuration = i % 5 == 0 ? 3 : 0;
            out.channels.append(channel);
        }
        for (int i = 0; i < 250; ++i) out.vodCategories.append({QString::number(100 + i), QStringLiteral("Films %1").arg(i)});
        for (int i = 0; i < 90; ++i) out.seriesCategories.append({QString::number(400 + i), QStringLiteral("Series %1").arg(i)});
        for (int i = 0; i < 60; ++i) out.liveCategories.append({QString::number(i), QStringLiteral("Channels %1").arg(i)});
        return out;
    }();
    return data;
}

const QByteArray kKeyText = QByteArray(32, '\x11').toBase64(QByteArray::Base64UrlEncoding);

// One run of the program over a box folder: its own store, manager and opener.
struct Run {
    explicit Run(const QString& folder) : secure(std::make_shared<InMemorySecureStore>())
    {
        secure->seed(SecureBoxManager::kKeyItemName, QString::fromLatin1(kKeyText));
        boxes = std::make_shared<BoxStore>(folder);
        manager = std::make_shared<SecureBoxManager>(secure, boxes);
        opener = std::make_shared<LocalBoxOpener>(manager);
        cache = std::make_shared<CatalogBoxStore>(std::make_shared<AppLogger>(), opener);
    }
    ~Run() { QCoro::waitFor(boxes->closeAll()); }

    std::shared_ptr<InMemorySecureStore> secure;
    std::shared_ptr<BoxStore> boxes;
    std::shared_ptr<SecureBoxManager> manager;
    std::shared_ptr<LocalBoxOpener> opener;
    std::shared_ptr<CatalogBoxStore> cache;
};

QCoro::Task<> writeCatalogue(CatalogBoxStore& cache)
{
    const Catalogue& data = catalogue();
    std::vector<QCoro::Task<>> writes;
    writes.push_back(cache.syncMovies(kAccount, data.movies));
    writes.push_back(cache.syncSeries(kAccount, data.series));
    writes.push_back(cache.syncLiveStreams(kAccount, data.channels));
    writes.push_back(cache.syncCategories(kAccount, CategoryType::movie, data.vodCategories));
    writes.push_back(cache.syncCategories(kAccount, CategoryType::series, data.seriesCategories));
    writes.push_back(cache.syncCategories(kAccount, CategoryType::live, data.liveCategories));
    co_await whenAll(std::move(writes));
}

// A box folder holding the catalogue, written once.
const QTemporaryDir& writtenFolder()
{
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto dir = std::make_unique<QTemporaryDir>();
        Run run(dir->path());
        QCoro::waitFor(writeCatalogue(*run.cache));
        return dir;
    }();
    return *folder;
}

// The entry texts of every list, by the name of the list, read back once.
const std::vector<std::pair<std::string, QStringList>>& listTexts()
{
    static const std::vector<std::pair<std::string, QStringList>> lists = [] {
        Run run(writtenFolder().path());
        const std::pair<const char*, std::pair<CatalogBox*, QString>> boxes[] = {
            {"movies", {&run.cache->cachedMovieBox(), kAccount}},
            {"series", {&run.cache->cachedSeriesBox(), kAccount}},
            {"liveStreams", {&run.cache->cachedLiveStreamBox(), kAccount}},
            {"vodCategories", {&run.cache->cachedMediaCategoryBox(), kAccount + QStringLiteral("_movie")}},
            {"seriesCategories", {&run.cache->cachedMediaCategoryBox(), kAccount + QStringLiteral("_series")}},
            {"liveCategories", {&run.cache->cachedMediaCategoryBox(), kAccount + QStringLiteral("_live")}},
        };
        std::vector<std::pair<std::string, QStringList>> out;
        for (const auto& [name, box] : boxes) out.emplace_back(name, QCoro::waitFor(box.first->valueTexts(box.second)));
        return out;
    }();
    return lists;
}

// The same entry texts in one plain JSON file: {"movies":[...],"series":[...],...}.
QString plainFile()
{
    static const QString path = [] {
        const QString file = writtenFolder().path() + QStringLiteral("/plain.json");
        QByteArray out = "{";
        bool firstList = true;
        for (const auto& [name, texts] : listTexts()) {
            if (!firstList) out += ',';
            firstList = false;
            out += '"' + QByteArray::fromStdString(name) + "\":[";
            for (qsizetype i = 0; i < texts.size(); ++i) {
                if (i) out += ',';
                out += texts[i].toUtf8();
            }
            out += ']';
        }
        out += '}';
        QFile plain(file);
        plain.open(QIODevice::WriteOnly);
        plain.write(out);
        return file;
    }();
    return path;
}

// The same entry texts in one plain SQLite file, a table per list, one row
// an entry: what a naive unencrypted cache would keep.
QString plainDatabase()
{
    static const QString path = [] {
        const QString file = writtenFolder().path() + QStringLiteral("/plain.sqlite");
        sqlite3* db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& [name, texts] : listTexts()) {
            const std::string create = "CREATE TABLE " + name + "(seq INTEGER PRIMARY KEY, data TEXT NOT NULL)";
            sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
            const std::string insert = "INSERT INTO " + name + "(data) VALUES(?)";
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr);
            for (const QString& text : texts) {
                const QByteArray bytes = text.toUtf8();
                sqlite3_reset(statement);
                sqlite3_bind_text(statement, 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
                sqlite3_step(statement);
            }
            sqlite3_finalize(statement);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return file;
    }();
    return path;
}

// Hands every row of a table of the plain database to take(text, size).
template <class Take>
void selectAll(sqlite3* db, const char* table, Take take)
{
    const std::string select = std::string("SELECT data FROM ") + table + " ORDER BY seq";
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, select.c_str(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        take(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
}

// The processor time of the whole process, every thread, in milliseconds.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Reports the processor time spent since it was made, per iteration.
struct ProcessCpu {
    double start = processCpuMs();
    void report(benchmark::State& state) const
    {
        state.counters["cpu_ms"] = benchmark::Counter(processCpuMs() - start, benchmark::Counter::kAvgIterations);
    }
};

void BM_CachedSnapshotInANewRun(benchmark::State& state)
{
    const QString folder = writtenFolder().path();
    UiBlocks block;
    qsizetype items = 0;
    const ProcessCpu cpu;
    for (auto _ : state) {
        Run run(folder);
        CatalogRepository repository(nullptr, run.cache, std::make_shared<AppLogger>(), nullptr, nullptr);
        const Result<CatalogSnapshot> read = runMeasuringBlocks([&] { return repository.cachedSnapshot(benchEndpoint()); }, block);
        items = read.value()->movies.size() + read.value()->series.size() + read.value()->liveStreams.size();
        if (items != kMovies + kSeries + kChannels) state.SkipWithError("items missing");
    }
    cpu.report(state);
    state.counters["items"] = static_cast<double>(items);
    block.report(state);
}

void BM_PlainFileParseOnly(benchmark::State& state)
{
    const QString path = plainFile();
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        json::value root = json::parse(json::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        benchmark::DoNotOptimize(root);
    }
}

void BM_PlainFileParseAndBuildRecords(benchmark::State& state)
{
    const QString path = plainFile();
    const Instant now = systemClock()->now();
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const json::value root = json::parse(json::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        const json::object& lists = root.as_object();
        CatalogSnapshot snapshot;
        for (const json::value& entry : lists.at("movies").as_array()) snapshot.movies.append(CachedMovie::fromJson(entry.as_object(), now).movie);
        for (const json::value& entry : lists.at("series").as_array()) snapshot.series.append(CachedSeries::fromJson(entry.as_object(), now).series);
        for (const json::value& entry : lists.at("liveStreams").as_array()) {
            snapshot.liveStreams.append(CachedLiveStream::fromJson(entry.as_object(), now).liveStream);
        }
        const std::pair<const char*, QList<MediaCategory>*> categoryLists[] = {{"vodCategories", &snapshot.vodCategories},
            {"seriesCategories", &snapshot.seriesCategories}, {"liveCategories", &snapshot.liveCategories}};
        for (const auto& [name, list] : categoryLists) {
            for (const json::value& entry : lists.at(name).as_array()) list->append(CachedMediaCategory::fromJson(entry.as_object(), now).category);
        }
        benchmark::DoNotOptimize(snapshot);
    }
}

// The baseline of the cached snapshot: the plain SQLite file read on one
// thread, each row parsed and built into its record as the cache does.
void BM_PlainSqliteSelectParseAndBuildRecords(benchmark::State& state)
{
    const QByteArray path = plainDatabase().toUtf8();
    const Instant now = systemClock()->now();
    qsizetype items = 0;
    const ProcessCpu cpu;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        CatalogSnapshot snapshot;
        const auto build = [&](const char* table, auto& list, auto record) {
            selectAll(db, table, [&](const char* text, std::size_t size) {
                boost::system::error_code error;
                const json::value entry = json::parse(json::string_view(text, size), error);
                if (!error && entry.is_object()) list.append(record(entry.get_object()));
            });
        };
        build("movies", snapshot.movies, [&](const json::object& entry) { return CachedMovie::fromJson(entry, now).movie; });
        build("series", snapshot.series, [&](const json::object& entry) { return CachedSeries::fromJson(entry, now).series; });
        build("liveStreams", snapshot.liveStreams, [&](const json::object& entry) { return CachedLiveStream::fromJson(entry, now).liveStream; });
        const auto category = [&](const json::object& entry) { return CachedMediaCategory::fromJson(entry, now).category; };
        build("vodCategories", snapshot.vodCategories, category);
        build("seriesCategories", snapshot.seriesCategories, category);
        build("liveCategories", snapshot.liveCategories, category);
        sqlite3_close(db);
        items = snapshot.movies.size() + snapshot.series.size() + snapshot.liveStreams.size();
        if (items != kMovies + kSeries + kChannels) state.SkipWithError("items missing");
        benchmark::DoNotOptimize(snapshot);
    }
    cpu.report(state);
    state.counters["items"] = static_cast<double>(items);
}

void BM_PlainSqliteSelectOnly(benchmark::State& state)
{
    const QByteArray path = plainDatabase().toUtf8();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::size_t bytes = 0;
        for (const auto& [name, texts] : listTexts()) selectAll(db, name.c_str(), [&](const char*, std::size_t size) { bytes += size; });
        sqlite3_close(db);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_FirstWrite(benchmark::State& state)
{
    // Made before timing: the lists a load hands to the cache.
    catalogue();
    UiBlocks block;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        auto run = std::make_unique<Run>(folder.path());
        state.ResumeTiming();
        runMeasuringBlocks([&] { return writeCatalogue(*run->cache); }, block);
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
    block.report(state);
}

// The same entry texts put into the same boxes, one transaction per box, with
// no diff and no signatures.
void BM_PutAllTextsInOneTransactionPerBox(benchmark::State& state)
{
    Run source(writtenFolder().path());
    std::vector<std::pair<QString, std::vector<Box::Entry>>> boxes;
    for (const QString& name : {QStringLiteral("cachedmovie_") + kAccount, QStringLiteral("cachedseries_") + kAccount,
             QStringLiteral("cachedlivestream_") + kAccount}) {
        const auto box = QCoro::waitFor(source.opener->open(name, AppLogger()));
        boxes.emplace_back(name, box->entries());
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        BoxStore store(folder.path());
        state.ResumeTiming();
        for (const auto& [name, entries] : boxes) QCoro::waitFor(QCoro::waitFor(store.open(name, QByteArray(32, '\x11')))->putAll(entries));
        state.PauseTiming();
        QCoro::waitFor(store.closeAll());
        state.ResumeTiming();
    }
}

// cachedSnapshot again in the same run: the boxes are open, so what the UI
// thread does is the cache's own work, without the box store's opening.
void BM_CachedSnapshotWithBoxesOpen(benchmark::State& state)
{
    Run run(writtenFolder().path());
    CatalogRepository repository(nullptr, run.cache, std::make_shared<AppLogger>(), nullptr, nullptr);
    UiBlocks block;
    runMeasuringBlocks([&] { return repository.cachedSnapshot(benchEndpoint()); }, block);
    block = UiBlocks{};
    for (auto _ : state) runMeasuringBlocks([&] { return repository.cachedSnapshot(benchEndpoint()); }, block);
    block.report(state);
}

// Opening the 100 000-entry box in a new run, and closing it: what the UI
// thread is held up for while the file is loaded, decrypted and indexed, and
// while it is let go.
void BM_OpenAndCloseTheFilmBox(benchmark::State& state)
{
    const QString folder = writtenFolder().path();
    const QString name = QStringLiteral("cachedmovie_") + kAccount;
    UiBlocks openBlock;
    UiBlocks closeBlock;
    for (auto _ : state) {
        BoxStore store(folder);
        const std::shared_ptr<Box> box = runMeasuringBlocks([&] { return store.open(name, QByteArray(32, '\x11')); }, openBlock);
        if (box->size() != kMovies) state.SkipWithError("entries missing");
        runMeasuringBlocks([&] { return store.closeAll(); }, closeBlock);
    }
    openBlock.report(state, "open_ui");
    closeBlock.report(state, "close_ui");
}

BENCHMARK(BM_CachedSnapshotInANewRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CachedSnapshotWithBoxesOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenAndCloseTheFilmBox)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainFileParseOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainFileParseAndBuildRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainSqliteSelectParseAndBuildRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainSqliteSelectOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PutAllTextsInOneTransactionPerBox)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
