#pragma once

#include "app/player/subtitles/subtitle_cue.h"

#include <QCoroTask>
#include <QStringView>

namespace tavelin {

// Longer texts are parsed on a background worker.
inline constexpr qsizetype kSrtBackgroundThreshold = 200'000;
// A file with more cues than this is too large to show; the parser stops at
// the first cue past it, so that its caller can tell.
inline constexpr qsizetype kSrtCueLimit = 20'000;

// Parses SRT text into cues sorted by start. Lenient: a byte-order mark, any
// line ends, missing blank lines, "," or "." before the milliseconds and
// styling tags are all accepted; what cannot be read is skipped, nothing
// fails. Texts above kSrtBackgroundThreshold characters are parsed on a
// worker; shorter ones at once (the task is then already complete).
QCoro::Task<SubtitleCues> parseSrt(QString text);

// The parse itself, on the calling thread.
SubtitleCues parseSrtText(QString text);

// A timestamp's fields as written; the fraction is read as the leading digits
// of the milliseconds ("5" is 500 ms, "05" is 50 ms).
Micros srtTime(QStringView hours, QStringView minutes, QStringView seconds, QStringView fraction);

} // namespace tavelin
