// Decoding a large get_vod_streams reply into movies, against the JSON
// library parsing the same bytes alone.
#include "app/content/records/movie.h"
#include "app/content/records/xtream_catalog_records.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace tavelin;

constexpr int kRows = 100000;

// Rows shaped like real panels' rows: ids and ratings as numbers or texts,
// escaped slashes in addresses, some nulls and empty texts.
const QByteArray& vodReply()
{
    static const QByteArray body = [] {
        std::mt19937 random(42);
        QByteArray out;
        out.reserve(45 * 1024 * 1024);
        out += '[';
        for (int i = 0; i < kRows; ++i) {
            if (i) out += ',';
            const int id = 100000 + i;
            const bool textual = random() % 2 == 0;
            out += "{\"num\":" + QByteArray::number(i + 1);
            out += ",\"name\":\"Generated Feature Film Number " + QByteArray::number(i) + " (" +
                QByteArray::number(1950 + i % 75) + ")\"";
            out += ",\"title\":\"Generated Feature Film Number " + QByteArray::number(i) + "\"";
            out += ",\"year\":\"" + QByteArray::number(1950 + i % 75) + "\"";
            out += ",\"stream_type\":\"movie\"";
            out += textual ? ",\"stream_id\":\"" + QByteArray::number(id) + "\"" : ",\"stream_id\":" + QByteArray::number(id);
            out += ",\"stream_icon\":\"https:\\/\\/image.tmdb.example\\/t\\/p\\/a" + QByteArray::number(id, 16) +
                "b7c9d0e1f2a3b4c5d6e7f8a9.jpg\"";
            out += ",\"rating\":\"" + QByteArray::number(random() % 100 / 10.0, 'f', 1) + "\"";
            out += ",\"rating_5based\":" + QByteArray::number(random() % 50 / 10.0, 'f', 1);
            out += ",\"added\":\"" + QByteArray::number(1500000000 + i * 37) + "\"";
            out += ",\"is_adult\":\"0\"";
            out += ",\"category_id\":\"" + QByteArray::number(100 + i % 250) + "\"";
            out += ",\"category_ids\":[" + QByteArray::number(100 + i % 250) + "]";
            out += ",\"container_extension\":\"" + QByteArray(i % 3 ? "mkv" : "mp4") + "\"";
            out += i % 4 ? ",\"custom_sid\":null" : ",\"custom_sid\":\"\"";
            out += ",\"direct_source\":\"\"";
            out += '}';
        }
        out += ']';
        return out;
    }();
    return body;
}

void BM_BoostJsonParseOnly(benchmark::State& state)
{
    const QByteArray& body = vodReply();
    const json::string_view text(body.constData(), static_cast<std::size_t>(body.size()));
    for (auto _ : state) {
        json::value root = json::parse(text);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
    state.counters["rows"] = kRows;
    state.counters["MB"] = body.size() / 1e6;
}

// The same parse into one arena, as the decoder parses: the fairest floor.
void BM_BoostJsonParseOnlyArena(benchmark::State& state)
{
    const QByteArray& body = vodReply();
    const json::string_view text(body.constData(), static_cast<std::size_t>(body.size()));
    for (auto _ : state) {
        json::value root = json::parse(text, json::make_shared_resource<json::monotonic_resource>());
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
    state.counters["rows"] = kRows;
    state.counters["MB"] = body.size() / 1e6;
}

void BM_DecodeIntoMovies(benchmark::State& state)
{
    const QByteArray& body = vodReply();
    for (auto _ : state) {
        auto rows = decodeWithDiagnostics(decodeXtreamVodStreams, body);
        QList<Movie> movies;
        movies.reserve(rows.value().size());
        for (const XtreamVodStream& row : rows.value()) movies.append(Movie::fromXtream(row));
        if (movies.size() != kRows) state.SkipWithError("not every row became a movie");
        benchmark::DoNotOptimize(movies);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
    state.counters["rows"] = kRows;
    state.counters["MB"] = body.size() / 1e6;
}

BENCHMARK(BM_BoostJsonParseOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BoostJsonParseOnlyArena)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DecodeIntoMovies)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
