// Reading large generated XMLTV guides the way the guide service does: a
// guide of 120 000 programmes over 500 channels (about 40 MB, plain and
// gzip) with every channel kept, a 200 MB guide of which 50 channels are
// wanted, and a small guide holding a start tag of 100 000 attributes. Each run reports MB/s of XML and how far the process's peak
// memory grew while parsing. Baselines in the same run: libxml2's push
// parser with no handlers (the tokenizer alone), QXmlStreamReader reading
// the same programmes, and inflating the gzip guide without parsing it.
#include "app/content/decoding/gzip_inflater.h"
#include "app/providers/guide/xmltv_parse_job.h"
#include "tests/support/gzip_bytes.h"
#include "tests/support/peak_memory.h"

#include <QXmlStreamReader>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstring>
#include <random>

namespace {

using namespace tavelin;
using tavelin::testing::PeakMemory;

// Loads happen at 12:00 UTC; guides start a day earlier, in 30-minute slots.
const Instant kLoad = *Instant::fromUtcFields(2026, 1, 15, 12, 0);

// Writes the time as local time one hour ahead of UTC with the matching suffix, so a reader has to
// apply the offset to get the instant back: 12:00 UTC on 15 January 2026 becomes "20260115130000
// +0100".
QByteArray xmltvTime(std::int64_t secondsSinceEpoch)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::OffsetFromUTC, 3600);
    return time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0100";
}

// `channels` channels with `perChannel` programmes each, grouped by channel
// as guide producers write them.
QByteArray generateGuide(int channels, int perChannel)
{
    // A fixed seed, with plain remainders instead of library distributions, keeps the text the
    // same from run to run, so timings can be compared.
    std::mt19937 random(11);
    const char* words[] = {"news", "weather", "documentary", "live", "football", "the", "of", "and", "journey", "city", "ocean", "history",
        "kitchen", "science", "family", "night", "stories", "world", "music", "drama"};
    const auto phrase = [&](int count) {
        QByteArray out;
        for (int i = 0; i < count; ++i) {
            if (i) out += ' ';
            // The divisor is the length of the word list above; change them together, as a larger
            // one would index past the end.
            out += words[random() % 20];
        }
        return out;
    };
    QByteArray out;
    // An estimate of 340 bytes per programme, 40.8 MB for 500 channels of 240, which spares
    // repeated regrowth while appending. The cast comes first so that the whole product is
    // computed in qsizetype.
    out.reserve(static_cast<qsizetype>(channels) * perChannel * 340);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv generator-info-name=\"bench\">\n";
    for (int c = 0; c < channels; ++c) {
        const QByteArray id = "channel" + QByteArray::number(c) + ".tv";
        out += "  <channel id=\"" + id + "\">\n    <display-name lang=\"en\">Channel " + QByteArray::number(c) +
            "</display-name>\n    <icon src=\"http://img.example/" + QByteArray::number(c) + ".png\" />\n  </channel>\n";
    }
    // The first slot starts 24 hours before the load, so slot 48 starts exactly at the load time.
    // With 240 slots of 30 minutes a channel covers five days, from one day before the load to
    // four days after it.
    const std::int64_t first = kLoad.microsecondsSinceEpoch() / 1000000 - 24 * 3600;
    for (int c = 0; c < channels; ++c) {
        const QByteArray id = "channel" + QByteArray::number(c) + ".tv";
        for (int p = 0; p < perChannel; ++p) {
            const std::int64_t start = first + static_cast<std::int64_t>(p) * 1800;
            // Each stop equals the next programme's start, so a channel's schedule has neither
            // gaps nor overlaps.
            out += "  <programme start=\"" + xmltvTime(start) + "\" stop=\"" + xmltvTime(start + 1800) + "\" channel=\"" + id + "\">\n";
            out += "    <title lang=\"en\">" + phrase(3 + random() % 4) + "</title>\n";
            // The escaped ampersand gives the parser an entity to decode in the middle of every
            // description.
            out += "    <desc lang=\"en\">" + phrase(8 + random() % 8) + " &amp; " + phrase(4) + ".</desc>\n";
            out += "    <category lang=\"en\">" + phrase(1) + "</category>\n  </programme>\n";
        }
    }
    out += "</tv>\n";
    return out;
}

const QByteArray& guide40()
{
    static const QByteArray bytes = generateGuide(500, 240);
    return bytes;
}
const QByteArray& guide40Gzip()
{
    // Compressed from the plain guide, so both inputs hold the same XML and their results can be
    // set side by side.
    static const QByteArray bytes = tavelin::testing::gzipBytes(guide40());
    return bytes;
}
const QByteArray& guide200()
{
    static const QByteArray bytes = generateGuide(2500, 240);
    return bytes;
}
const QByteArray& guide200Gzip()
{
    static const QByteArray bytes = tavelin::testing::gzipBytes(guide200());
    return bytes;
}

// Picks evenly spaced channels by the ids generateGuide writes. For 2,500 channels the step is 50,
// giving channels 0, 50, up to 2450, which is 50 ids. The count must be at least 50, because a
// smaller one makes the step zero and the loop would not advance; one that is no multiple of 50
// can give more than 50 ids.
QSet<QString> everyFiftiethChannel(int channels)
{
    QSet<QString> wanted;
    for (int c = 0; c < channels; c += channels / 50) wanted.insert(QStringLiteral("channel%1.tv").arg(c));
    return wanted;
}

// Measures one guide through the parse job. `xmlBytes` is the size after inflation, also for gzip
// input, so that throughput is in XML bytes for both forms and the completeness check has a figure
// to compare with. Without a `wanted` set every channel is kept.
void runGuide(benchmark::State& state, const QByteArray& bytes, qint64 xmlBytes, std::optional<QSet<QString>> wanted)
{
    qint64 peakGrowth = 0;
    qint64 kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The job is built anew in each iteration because the call below moves it away, and with
        // the clock paused so that copying the wanted set is not counted.
        XmltvParseJob job;
        job.bytes = bytes;
        job.gzip = isGzip(bytes);
        job.window = GuideWindow::around(kLoad);
        job.wanted = wanted;
        PeakMemory::reset();
        // Taken after the job is set up, so the growth covers what parsing adds and leaves out the
        // input already in memory.
        const qint64 before = PeakMemory::currentBytes();
        state.ResumeTiming();
        XmltvParseOutput output = runXmltvParseJob(std::move(job));
        state.PauseTiming();
        // Read while the output is still alive, so the kept programmes count towards the peak. The
        // largest growth of any iteration is reported.
        peakGrowth = std::max(peakGrowth, PeakMemory::peakBytes() - before);
        state.ResumeTiming();
        // A guide that was cut short would look like a fast run, so an error or a differing byte
        // count marks the benchmark as failed.
        if (output.streamError || output.xmlBytes != xmlBytes) state.SkipWithError("the guide was not read whole");
        kept = output.programmesKept;
        benchmark::DoNotOptimize(output);
        state.PauseTiming();
        // Releases the kept programmes with the clock paused; otherwise the destructor would run
        // inside the timed part.
        output = XmltvParseOutput();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * xmlBytes);
    state.counters["xml_MB"] = static_cast<double>(xmlBytes) / 1e6;
    state.counters["input_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["peak_growth_MB"] = static_cast<double>(peakGrowth) / 1e6;
}

// The guide is built while the arguments are evaluated, before runGuide enters its timed loop. The
// same holds for the three variants below.
void BM_Guide40Plain(benchmark::State& state) { runGuide(state, guide40(), guide40().size(), std::nullopt); }
BENCHMARK(BM_Guide40Plain)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Guide40Gzip(benchmark::State& state) { runGuide(state, guide40Gzip(), guide40().size(), std::nullopt); }
BENCHMARK(BM_Guide40Gzip)->Unit(benchmark::kMillisecond)->Iterations(5);

// 50 channels of 240 programmes leave at most 12,000 of the 600,000 to keep, so this run mostly
// shows the cost of passing over unwanted ones.
void BM_Guide200Plain50Wanted(benchmark::State& state) { runGuide(state, guide200(), guide200().size(), everyFiftiethChannel(2500)); }
BENCHMARK(BM_Guide200Plain50Wanted)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Guide200Gzip50Wanted(benchmark::State& state) { runGuide(state, guide200Gzip(), guide200().size(), everyFiftiethChannel(2500)); }
BENCHMARK(BM_Guide200Gzip50Wanted)->Unit(benchmark::kMillisecond)->Iterations(3);

// libxml2's push parser, recovery on, no handlers, fed the bytes in the
// guide service's slices; whether it found the document well formed.
bool tokenizeWithLibxml2(const QByteArray& bytes)
{
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    // The zeroed structure means no callbacks at all. The magic number tells libxml2 that this is
    // the full SAX2 layout; without it only the older, shorter part of the structure would be
    // used.
    sax.initialized = XML_SAX2_MAGIC;
    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&sax, &sax, nullptr, 0, nullptr);
    // Recovery lets parsing go on after an error, while the well-formed flag still records it. The
    // guide's DOCTYPE names an external DTD, and the no-network option keeps libxml2 from fetching
    // one over the network.
    xmlCtxtUseOptions(context, XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    for (qsizetype offset = 0; offset < bytes.size(); offset += XmltvParseJob::kSliceBytes) {
        xmlParseChunk(context, bytes.constData() + offset, static_cast<int>(std::min<qsizetype>(XmltvParseJob::kSliceBytes, bytes.size() - offset)), 0);
    }
    // An empty chunk with the terminate flag ends the document. Only then can the parser notice
    // elements left open, so the flag is read after this call, and before the context that holds
    // it is freed.
    xmlParseChunk(context, nullptr, 0, 1);
    const bool wellFormed = context->wellFormed;
    xmlFreeParserCtxt(context);
    return wellFormed;
}

// Baseline: the tokenizer alone over the same guide.
void BM_BaselineLibxml2Tokenizer(benchmark::State& state)
{
    const QByteArray& bytes = guide40();
    for (auto _ : state) {
        if (!tokenizeWithLibxml2(bytes)) state.SkipWithError("not well formed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_BaselineLibxml2Tokenizer)->Unit(benchmark::kMillisecond)->Iterations(5);

// Baseline: Qt's stream reader fed the same slices, reading every
// programme's channel, times, title and description into texts.
void BM_BaselineQXmlStreamReader(benchmark::State& state)
{
    const QByteArray& bytes = guide40();
    qint64 peakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PeakMemory::reset();
        const qint64 before = PeakMemory::currentBytes();
        state.ResumeTiming();
        QXmlStreamReader reader;
        qint64 programmes = 0;
        QString channel;
        QString title;
        QString desc;
        for (qsizetype offset = 0; offset <= bytes.size(); offset += XmltvParseJob::kSliceBytes) {
            // The bound above includes the size itself, so a guide that is an exact multiple of
            // the slice gets one more pass, in which nothing is added.
            if (offset < bytes.size()) reader.addData(bytes.mid(offset, XmltvParseJob::kSliceBytes));
            while (!reader.atEnd()) {
                const QXmlStreamReader::TokenType token = reader.readNext();
                // At the end of a slice the reader reports a premature end of document as Invalid.
                // That state can be resumed: the next addData lets it continue where it stopped.
                if (token == QXmlStreamReader::Invalid) break;
                if (token != QXmlStreamReader::StartElement) continue;
                if (reader.name() == u"programme") {
                    channel = reader.attributes().value(QStringLiteral("channel")).toString();
                    // The value is not used further, so it is handed to the benchmark library to
                    // keep the conversion from being optimised away.
                    benchmark::DoNotOptimize(reader.attributes().value(QStringLiteral("start")).toString());
                    ++programmes;
                } else if (reader.name() == u"title") {
                    title = reader.readElementText();
                } else if (reader.name() == u"desc") {
                    desc = reader.readElementText();
                }
            }
        }
        state.PauseTiming();
        peakGrowth = std::max(peakGrowth, PeakMemory::peakBytes() - before);
        state.ResumeTiming();
        // 500 channels of 240 programmes. A real syntax error also leaves the loop through
        // Invalid, and this count is what reveals it.
        if (programmes != 120000) state.SkipWithError("wrong programme count");
        benchmark::DoNotOptimize(title);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
    state.counters["peak_growth_MB"] = static_cast<double>(peakGrowth) / 1e6;
}
BENCHMARK(BM_BaselineQXmlStreamReader)->Unit(benchmark::kMillisecond)->Iterations(3);

// A guide whose second programme opens with a start tag of 100 000
// attributes (1.1 MB): read as the guide service reads it, and by libxml2
// alone, which checks every attribute against all the others.
const QByteArray& hostileStartTag()
{
    static const QByteArray bytes = [] {
        QByteArray tag = "<programme channel=\"a\" start=\"20260115120000 +0000\"";
        // The names a0 to a99999 are all different, so no attribute can be rejected early as a
        // duplicate.
        for (int i = 0; i < 100000; ++i) tag += " a" + QByteArray::number(i) + "=\"\"";
        const QByteArray programme = "<programme channel=\"a\" start=\"20260115120000 +0000\"><title>T</title></programme>\n";
        // An ordinary programme stands on either side of the huge one, so the number kept tells
        // where reading stopped.
        return "<?xml version=\"1.0\"?>\n<tv>\n" + programme + tag + "><title>Huge</title></programme>\n" + programme + "</tv>\n";
    }();
    return bytes;
}

void BM_HostileStartTag(benchmark::State& state)
{
    for (auto _ : state) {
        XmltvParseJob job;
        job.bytes = hostileStartTag();
        job.window = GuideWindow::around(kLoad);
        const XmltvParseOutput output = runXmltvParseJob(std::move(job));
        // Expects the stream to end with an error at the huge tag: the programme before it is
        // kept, the one after it is never reached, hence exactly one. Both ordinary programmes
        // start at the load time, so the window does not decide the count.
        if (!output.streamError || output.programmesKept != 1) state.SkipWithError("the start tag was not refused");
        benchmark::DoNotOptimize(output);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * hostileStartTag().size());
}
BENCHMARK(BM_HostileStartTag)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BaselineLibxml2TokenizerHostileStartTag(benchmark::State& state)
{
    const QByteArray& bytes = hostileStartTag();
    // Whether the document counts as well formed is not checked here; the result is consumed only
    // so that the call stays in place.
    for (auto _ : state) benchmark::DoNotOptimize(tokenizeWithLibxml2(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_BaselineLibxml2TokenizerHostileStartTag)->Unit(benchmark::kMillisecond)->Iterations(1);

// Baseline: inflating the gzip guide in 64 KiB slices, nothing else.
void BM_BaselineInflateOnly(benchmark::State& state)
{
    for (auto _ : state) {
        qint64 total = 0;
        GzipInflater inflater([&total](QByteArrayView piece) { total += piece.size(); });
        inflater.feed(guide40Gzip());
        // The stream is finished before the total is compared, so that output handed over at the
        // end is included.
        inflater.finish();
        if (total != guide40().size()) state.SkipWithError("wrong size");
    }
    // Counted in inflated bytes, as in BM_Guide40Gzip, so the difference between the two is the
    // cost of parsing.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * guide40().size());
}
BENCHMARK(BM_BaselineInflateOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
