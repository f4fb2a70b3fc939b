// XMLTV guides, plain or gzip, read as the guide service reads them.
#include "app/content/decoding/gzip_inflater.h"
#include "app/providers/guide/xmltv_parse_job.h"
#include "tests/fuzz/fuzz_input.h"

using namespace tavelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    XmltvParseJob job;
    job.bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The flag comes from the bytes themselves, so one set of inputs drives both the plain and the
    // gzip path.
    job.gzip = isGzip(job.bytes);
    // A cap the fuzzer can reach with a small gzip bomb.
    job.cap = 16 * 1024 * 1024;
    job.window = GuideWindow{Instant::fromMicrosecondsSinceEpoch(0), *Instant::fromUtcFields(2100, 1, 1)};
    const XmltvParseOutput output = runXmltvParseJob(std::move(job));
    fuzz::require(output.programmesKept <= output.programmesRead);
    // The count may pass the cap by one slice at most, that is 16777216 bytes plus kSliceBytes.
    fuzz::require(output.xmlBytes <= 16 * 1024 * 1024 + XmltvParseJob::kSliceBytes);
    qint64 kept = 0;
    for (const QList<EpgProgram>& programmes : output.programmes.byChannel) {
        kept += programmes.size();
        // Equal start times pass, since only a start earlier than the one before is refused. A
        // channel with one programme or none skips this loop.
        for (qsizetype i = 1; i < programmes.size(); ++i) fuzz::require(!programmes[i].startTime->isBefore(*programmes[i - 1].startTime));
        for (const EpgProgram& programme : programmes) fuzz::require(!programme.description || programme.description->size() <= 300);
    }
    fuzz::require(kept == output.programmesKept);
    return 0;
}
