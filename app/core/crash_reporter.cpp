/*
 * Renders the calling thread's stack as text, one line per frame.
 */
#include "app/core/crash_reporter.h"

#include <execinfo.h>

#include <cstdlib>

namespace tavelin {

QString currentStackTrace()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    QString out;
    // Frame 0 is this function itself, so 64 captured frames give at most 63 lines.
    for (int i = 1; i < count; ++i) {
        out += QString::fromLocal8Bit(symbols ? symbols[i] : "?");
        out += u'\n';
    }
    std::free(symbols);
    return out;
}

} // namespace tavelin
