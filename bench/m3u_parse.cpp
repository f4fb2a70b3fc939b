// Parsing playlists: a generated one of 200 000 entries (about 42 MB, shaped
// like a large provider's m3u_plus export), one of 160 000 identical entries
// (every stream id collides), one entry of 300 000 groups and every playlist
// file named on the command line, each against a plain line scan of the
// same bytes.
//
//   bench_m3u_parse [benchmark flags] [playlist.m3u ...]
//
// Besides the throughput, each input is parsed once more in a child process
// of its own, whose peak resident memory is reported: "peak_MB" is the
// child's high-water mark above what it held before reading the file (so the
// file's bytes are included) and "peak_x_file" that figure over the file size.
#include "app/providers/m3u/m3u_parse_result.h"
#include "app/providers/m3u/m3u_playlist.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace tavelin;

constexpr int kEntries = 200000;

QByteArray generatedPlaylist()
{
    std::mt19937 random(7);
    const char* groups[] = {"TR | Haber", "Spor;Sports", "Çocuk", "Новости", "UK | Movies HD", "Music", "Documentary",
        "UK | Entertainment", "DE | Sport", "FR | Cinéma"};
    QByteArray out;
    out.reserve(44 * 1024 * 1024);
    out += "#EXTM3U x-tvg-url=\"http://guide.provider.example/epg.xml.gz\" url-tvg=\"http://guide.provider.example/epg.xml.gz\"\n";
    for (int i = 0; i < kEntries; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray id = QByteArray::number(100000 + i);
        const char* group = groups[random() % 10];
        const QByteArray name = "UK: Channel " + n + (i % 3 ? " HD" : " FHD");
        out += "#EXTINF:-1 tvg-id=\"ch" + n + ".uk\" tvg-name=\"" + name + "\" tvg-logo=\"http://logo.example/p/" +
            QByteArray::number(random() % 100000, 16) + "/" + n + ".png\" group-title=\"" + group + "\"," + name + "\n";
        if (i % 10 == 0) out += "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (Tavelin Bench)\n";
        if (i % 25 == 0) out += "#EXTGRP:Extra\n";
        out += "http://line.example:8080/live/u" + QByteArray::number(random() % 1000) + "/p" +
            QByteArray::number(random() % 100000) + "/" + id + ".ts";
        if (i % 20 == 0) out += "|Referer=http%3A%2F%2Fportal.example%2F";
        out += '\n';
    }
    return out;
}

// One entry whose group-title holds 300 000 parts (2.3 MB).
QByteArray manyGroupParts()
{
    QByteArray group;
    for (int i = 0; i < 300000; ++i) group += "g" + QByteArray::number(i) + (i % 2 ? ";" : ",");
    return "#EXTM3U\n#EXTINF:-1 group-title=\"" + group + "\",A\nhttp://a.example/1\n";
}

// Entries that all want the same stream id: each must take the next free one.
QByteArray identicalEntries()
{
    QByteArray out = "#EXTM3U\n";
    for (int i = 0; i < 160000; ++i) out += "#EXTINF:-1 tvg-id=\"same\",Same\nhttp://same.example/live\n";
    return out;
}

QByteArray readAll(const std::string& path)
{
    QFile in(QString::fromStdString(path));
    if (!in.open(QIODevice::ReadOnly)) return {};
    return in.readAll();
}

PlaylistParseJob jobFor(QByteArray bytes)
{
    PlaylistParseJob job;
    job.gzip = bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
    job.bytes = std::move(bytes);
    job.defaultCategoryName = QStringLiteral("Uncategorized");
    return job;
}

// The baseline: every line of the same bytes found and its first bytes
// looked at, as the least any parser must do.
void lineScan(benchmark::State& state, const QByteArray* bytes)
{
    for (auto _ : state) {
        const char* p = bytes->constData();
        const char* end = p + bytes->size();
        std::size_t entries = 0;
        std::size_t lines = 0;
        while (p < end) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!eol) eol = end;
            ++lines;
            if (eol - p >= 7 && std::memcmp(p, "#EXTINF", 7) == 0) ++entries;
            p = eol + 1;
        }
        benchmark::DoNotOptimize(entries);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes->size());
}

// The worker's whole job: from the downloaded bytes to channels and groups.
void parseBytes(benchmark::State& state, const QByteArray* bytes, double peakMb)
{
    const PlaylistParseJob job = jobFor(*bytes);
    qsizetype channels = 0;
    for (auto _ : state) {
        PlaylistParseOutput output = parsePlaylistBytes(job);
        channels = output.result.channels.size();
        benchmark::DoNotOptimize(output);
        // Freeing the result is not parsing.
        state.PauseTiming();
        output = PlaylistParseOutput();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes->size());
    state.counters["MB"] = bytes->size() / 1e6;
    state.counters["channels"] = static_cast<double>(channels);
    if (peakMb >= 0) {
        state.counters["peak_MB"] = peakMb;
        state.counters["peak_x_file"] = peakMb / (bytes->size() / 1e6);
    }
}

// A line of /proc/self/status ("VmHWM", "VmRSS") in kB. The high-water
// mark of the address space, unlike getrusage's, starts afresh at exec.
long statusKb(const char* field)
{
    long kb = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
                kb = std::strtol(line + length + 1, nullptr, 10);
                break;
            }
        }
        std::fclose(status);
    }
    return kb;
}

// The child: read the file, parse it once, keep the result, print how far
// the high-water mark rose (in kB) above what was resident before reading.
int measurePeak(const char* path)
{
    const long before = statusKb("VmRSS");
    PlaylistParseJob job = jobFor(readAll(path));
    if (job.bytes.isEmpty()) return 1;
    const PlaylistParseOutput output = parsePlaylistBytes(job);
    benchmark::DoNotOptimize(output);
    std::printf("%ld %lld\n", statusKb("VmHWM") - before, static_cast<long long>(output.result.channels.size()));
    return 0;
}

// Runs this program again as the child above; -1 when that fails.
double peakMbInChild(const char* self, const std::string& path)
{
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv = {const_cast<char*>(self), const_cast<char*>("--measure-peak"), const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    std::string text;
    char buffer[128];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    long kb = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "%ld", &kb) != 1) return -1;
    return kb * 1024 / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--measure-peak") == 0) return measurePeak(argv[2]);

    benchmark::Initialize(&argc, argv);
    QTemporaryDir scratch;
    std::vector<std::pair<std::string, std::string>> inputs; // label, path
    for (const auto& [label, bytes] : {std::pair<std::string, QByteArray>("generated_200k", generatedPlaylist()),
             std::pair<std::string, QByteArray>("identical_160k", identicalEntries()),
             std::pair<std::string, QByteArray>("group_parts_300k", manyGroupParts())}) {
        const std::string path = scratch.filePath(QString::fromStdString(label + ".m3u")).toStdString();
        QFile out(QString::fromStdString(path));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) < 0) return 1;
        inputs.emplace_back(label, path);
    }
    for (int i = 1; i < argc; ++i) inputs.emplace_back(QFileInfo(QString::fromLocal8Bit(argv[i])).fileName().toStdString(), argv[i]);

    // Kept for the whole run: the benchmarks refer to them.
    static std::vector<QByteArray> contents;
    contents.reserve(inputs.size());
    for (const auto& [label, path] : inputs) {
        contents.push_back(readAll(path));
        if (contents.back().isEmpty()) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const QByteArray* bytes = &contents[i];
        const double peakMb = peakMbInChild(argv[0], inputs[i].second);
        benchmark::RegisterBenchmark(("LineScan/" + inputs[i].first).c_str(), lineScan, bytes)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ParsePlaylistBytes/" + inputs[i].first).c_str(), parseBytes, bytes, peakMb)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
