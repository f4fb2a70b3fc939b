// SRT subtitles: cues come sorted by start, each with a text.
#include "app/player/subtitles/srt_parser.h"
#include "tests/fuzz/fuzz_input.h"

using namespace tavelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SubtitleCues cues = parseSrtText(QString::fromUtf8(fuzz::bytesOf(data, size)));
    fuzz::require(cues.size() <= kSrtCueLimit + 1);
    for (qsizetype i = 0; i < cues.size(); ++i) {
        fuzz::require(!cues[i].text.isEmpty());
        if (i > 0) fuzz::require(cues[i - 1].start <= cues[i].start);
    }
    return 0;
}
