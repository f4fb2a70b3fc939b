// Parsing a large generated playlist: 200 000 entries (about 30 MB) with
// attributes, groups, header options and a guide header, as big providers
// send them.
#include "app/sources/m3u/m3u_parser.h"
#include "app/sources/m3u/m3u_playlist.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace tavelin;

constexpr int kEntries = 200000;

const QByteArray& playlistBytes()
{
    static const QByteArray bytes = [] {
        std::mt19937 random(7);
        const char* groups[] = {"Haber", "Spor;Sports", "Çocuk", "Новости", "Movies HD", "Music", "Documentary", "UK | Entertainment"};
        QByteArray out;
        out.reserve(32 * 1024 * 1024);
        out += "#EXTM3U x-tvg-url=\"http://guide.example/epg.xml.gz\"\n";
        for (int i = 0; i < kEntries; ++i) {
            const QByteArray n = QByteArray::number(i);
            const char* group = groups[random() % 8];
            out += "#EXTINF:-1 tvg-id=\"ch" + n + ".tv\" tvg-name=\"Channel " + n + "\" tvg-logo=\"http://img.tv/" + n +
                ".png\" group-title=\"" + group + "\",Channel " + n + "\n";
            if (i % 10 == 0) out += "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (Tavelin Bench)\n";
            if (i % 25 == 0) out += "#EXTGRP:Extra\n";
            out += "http://s.tv:8080/live/u/p/" + n + ".ts";
            if (i % 20 == 0) out += "|Referer=http%3A%2F%2Fportal.example%2F";
            out += '\n';
        }
        return out;
    }();
    return bytes;
}

void BM_ParseM3uText(benchmark::State& state)
{
    const QString text = QString::fromUtf8(playlistBytes());
    for (auto _ : state) {
        M3uParseResult result = parseM3u(text, QStringLiteral("Uncategorized"));
        if (result.channels.size() != kEntries) state.SkipWithError("wrong channel count");
        benchmark::DoNotOptimize(result);
        // Freeing the result is not parsing.
        state.PauseTiming();
        result = M3uParseResult();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * playlistBytes().size());
    state.counters["MB"] = playlistBytes().size() / 1e6;
}
BENCHMARK(BM_ParseM3uText)->Unit(benchmark::kMillisecond);

// The worker's whole job: UTF-8 decoding and parsing of the downloaded bytes.
void BM_ParsePlaylistBytes(benchmark::State& state)
{
    PlaylistParseJob job;
    job.bytes = playlistBytes();
    job.defaultCategoryName = QStringLiteral("Uncategorized");
    for (auto _ : state) {
        PlaylistParseOutput output = parsePlaylistBytes(job);
        benchmark::DoNotOptimize(output);
        state.PauseTiming();
        output = PlaylistParseOutput();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * playlistBytes().size());
}
BENCHMARK(BM_ParsePlaylistBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
