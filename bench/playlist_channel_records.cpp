// What a playlist load costs the UI thread once the playlist is parsed: the
// channels of a 200 000-entry playlist (and of one at the worker threshold,
// 1 500 entries) turned into LiveStream records for the catalogue snapshot,
// against the baseline of handing the parsed channels on, which is all the
// UI thread does when the mapping runs on a worker.
#include "app/providers/m3u/m3u_parse_result.h"
#include "app/providers/m3u/m3u_playlist.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

namespace {

using namespace tavelin;

PlaylistChannels channelsOf(int entries)
{
    QByteArray text = "#EXTM3U url-tvg=\"http://guide.provider.example/epg.xml.gz\"\n";
    text.reserve(entries * 220);
    for (int i = 0; i < entries; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray name = "UK: Channel " + n + (i % 3 ? " HD" : " FHD");
        text += "#EXTINF:-1 tvg-id=\"ch" + n + ".uk\" tvg-name=\"" + name + "\" tvg-logo=\"http://logo.example/p/" + n +
            ".png\" group-title=\"UK | Entertainment\"," + name + "\nhttp://line.example:8080/live/user/pass/" + QByteArray::number(100000 + i) +
            ".ts\n";
    }
    PlaylistParseJob job;
    job.bytes = text;
    job.defaultCategoryName = QStringLiteral("Uncategorized");
    return parsePlaylistBytes(job).result.channels;
}

const PlaylistChannels& channels(int entries)
{
    static const PlaylistChannels large = channelsOf(200000);
    static const PlaylistChannels threshold = channelsOf(1500);
    return entries == 200000 ? large : threshold;
}

// Baseline: the parsed channels handed to the worker (a shared copy).
void BM_HandChannelsOn(benchmark::State& state)
{
    const PlaylistChannels& parsed = channels(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PlaylistChannels handed = parsed;
        benchmark::DoNotOptimize(handed);
    }
    state.counters["channels"] = static_cast<double>(parsed.size());
}

// The mapping itself: what the UI thread paid before it moved to a worker.
void BM_BuildChannelRecords(benchmark::State& state)
{
    const PlaylistChannels& parsed = channels(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QList<LiveStream> records = parsed.toList();
        benchmark::DoNotOptimize(records);
        state.PauseTiming();
        records = QList<LiveStream>();
        state.ResumeTiming();
    }
    state.counters["channels"] = static_cast<double>(parsed.size());
}

BENCHMARK(BM_HandChannelsOn)->Arg(1500)->Arg(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildChannelRecords)->Arg(1500)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
