#pragma once

#include <QByteArray>
#include <QFile>

#include <malloc.h>

namespace tavelin::testing {

// The process's resident memory as Linux reports it, with its peak reset on
// request, so a test or benchmark can see how far one piece of work made it
// grow. Values are bytes; -1 where the system does not tell.
class PeakMemory {
public:
    // AddressSanitizer holds freed blocks back in a quarantine and keeps a
    // shadow of every byte, so under it the process's size says little about
    // what the work itself held: bounds on it are not checked there.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kBoundsHold = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool kBoundsHold = false;
#else
    static constexpr bool kBoundsHold = true;
#endif
#else
    static constexpr bool kBoundsHold = true;
#endif

    // Starts a new peak from the current size ("5" to clear_refs). Memory
    // freed earlier is handed back first, so that new work cannot hide in
    // pages that are still resident.
    static bool reset()
    {
        malloc_trim(0);
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
    }
    static qint64 peakBytes() { return statusField("VmHWM:"); }
    static qint64 currentBytes() { return statusField("VmRSS:"); }

private:
    static qint64 statusField(const QByteArray& name)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith(name)) continue;
            const QByteArray kilobytes = line.mid(name.size()).trimmed().split(' ').value(0);
            bool ok = false;
            const qint64 value = kilobytes.toLongLong(&ok);
            return ok ? value * 1024 : -1;
        }
        return -1;
    }
};

} // namespace tavelin::testing
