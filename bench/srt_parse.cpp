// Parsing subtitle files at the largest size the player accepts: 20,000 cues
// of two lines, one in italics tags, with CRLF line ends (about 1.4 M
// characters, below the 1,500,000-character limit), against a plain split of
// the same text into lines, which every parse has to do anyway.
#include "app/player/subtitles/srt_parser.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

using namespace tavelin;

QString largestAcceptedFile()
{
    QString text;
    for (int n = 1; n <= kSrtCueLimit; ++n) {
        const auto stamp = [n](int at) {
            return QStringLiteral("%1:%2:%3,%4")
                .arg(at / 3600, 2, 10, QChar(u'0'))
                .arg((at / 60) % 60, 2, 10, QChar(u'0'))
                .arg(at % 60, 2, 10, QChar(u'0'))
                .arg(n % 1000, 3, 10, QChar(u'0'));
        };
        text += QStringLiteral("%1\r\n%2 --> %3\r\n<i>Cue %1</i>\r\nsecond line\r\n\r\n").arg(n).arg(stamp(n * 3), stamp(n * 3 + 2));
    }
    return text;
}

const QString& file()
{
    static const QString text = largestAcceptedFile();
    return text;
}

void BM_SplitLinesBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        QString text = file();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const QStringList lines = text.split(u'\n');
        benchmark::DoNotOptimize(lines.size());
    }
    state.counters["chars"] = static_cast<double>(file().size());
}

void BM_ParseSrt(benchmark::State& state)
{
    for (auto _ : state) {
        const SubtitleCues cues = parseSrtText(file());
        if (cues.size() != kSrtCueLimit) state.SkipWithError("the file did not parse into its cues");
        benchmark::DoNotOptimize(cues.size());
    }
    state.counters["chars"] = static_cast<double>(file().size());
}

} // namespace

BENCHMARK(BM_SplitLinesBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSrt)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
