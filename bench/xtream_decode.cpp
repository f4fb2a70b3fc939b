// Decoding a large get_vod_streams reply into movies, against the JSON
// library parsing the same bytes alone. Then replies of 4.3 MB made of one
// small element repeated (empty objects, objects without a row's key,
// numbers, one-key rows): how far decoding them into live rows makes the
// process grow ("peak_x_reply": the peak over the reply's size), against
// the parse alone of the same bytes.
#include "app/content/records/movie.h"
#include "app/content/records/xtream_catalog_records.h"
#include "tests/support/peak_memory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The reply decoded by `decode`, its rows mapped into movies.
template <class Decode>
void decodeIntoMovies(benchmark::State& state, Decode decode)
{
    const QByteArray& body = vodReply();
    for (auto _ : state) {
        auto rows = decode(body);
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

constexpr qsizetype kHostileBytes = 4300000;

QByteArray repeated(const char* element)
{
    QByteArray out = "[";
    out.reserve(kHostileBytes + 64);
    while (out.size() < kHostileBytes) {
        if (out.size() > 1) out += ',';
        out += element;
    }
    return out + ']';
}

// Runs `work` once per iteration and reports how far the peak rose above
// what the process held before, over the reply's size.
template <class Work>
void measurePeak(benchmark::State& state, const QByteArray& body, Work work)
{
    using tavelin::testing::PeakMemory;
    double growth = 0;
    for (auto _ : state) {
        PeakMemory::reset();
        const qint64 before = PeakMemory::currentBytes();
        work();
        growth = std::max(growth, static_cast<double>(PeakMemory::peakBytes() - before));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
    state.counters["MB"] = body.size() / 1e6;
    state.counters["peak_x_reply"] = growth / body.size();
}

void BM_HostileReplyParseOnly(benchmark::State& state, const char* element)
{
    const QByteArray body = repeated(element);
    measurePeak(state, body, [&] {
        const ParsedJsonDocument parsed = parseJsonDocument(body);
        benchmark::DoNotOptimize(parsed);
    });
}

void BM_HostileReplyIntoLiveRows(benchmark::State& state, const char* element)
{
    const QByteArray body = repeated(element);
    qsizetype rows = 0;
    measurePeak(state, body, [&] {
        const auto decoded = decodeXtreamLiveStreamsReply(body);
        rows = decoded.value().size();
        benchmark::DoNotOptimize(decoded);
    });
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK_CAPTURE(BM_HostileReplyParseOnly, empty_objects, "{}")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileReplyIntoLiveRows, empty_objects, "{}")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileReplyParseOnly, unknown_keys, "{\"x\":1}")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileReplyIntoLiveRows, unknown_keys, "{\"x\":1}")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileReplyParseOnly, numbers, "1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileReplyIntoLiveRows, numbers, "1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileReplyParseOnly, one_key_rows, "{\"num\":1}")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileReplyIntoLiveRows, one_key_rows, "{\"num\":1}")->Unit(benchmark::kMillisecond);

BENCHMARK(BM_BoostJsonParseOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BoostJsonParseOnlyArena)->Unit(benchmark::kMillisecond)->MinTime(3.0);
// As the client decodes: the list read an item at a time.
void BM_DecodeIntoMovies(benchmark::State& state) { decodeIntoMovies(state, decodeXtreamVodStreamsReply); }
// The same from the whole reply parsed at once.
void BM_DecodeIntoMoviesFromWholeParse(benchmark::State& state)
{
    decodeIntoMovies(state, [](const QByteArray& body) { return decodeWithDiagnostics(decodeXtreamVodStreams, body); });
}

BENCHMARK(BM_DecodeIntoMovies)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DecodeIntoMoviesFromWholeParse)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
