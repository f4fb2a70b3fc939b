#pragma once

#include "app/player/engine/ffmpeg_log_router.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

struct mpv_handle;

namespace tavelin {

class MpvLibrary;
struct MpvFunctions;

// One of ffmpeg's lines, with the load of the core that had been asked for
// when it came (see `MpvCore::beginLoad`).
struct RelayedFfmpegLine {
    FfmpegLogLine line;
    std::uint64_t load = 0;
};

// How a libmpv core is set up: "libmpv" for a picture through the render
// API, "null" where no picture is needed; an empty audio output keeps mpv's
// own choice.
struct MpvCoreConfig {
    QString videoOutput = QStringLiteral("libmpv");
    QString audioOutput;
};

// The one owner of a libmpv handle. Whoever needs the handle to stay alive
// (the engine, a render context made over it) holds a share of the core; when
// the last share goes, the handle is destroyed on a thread of its own, since
// mpv may wait for the network before it lets go. A render context made over
// the core must be freed before its share is dropped.
class MpvCore {
public:
    // Throws EngineError when libmpv cannot be created or initialised, and
    // EngineUnavailableError when the library did not load. Without a
    // library, the program's own, once its load has ended.
    static std::shared_ptr<MpvCore> create(const MpvCoreConfig& config, std::shared_ptr<const MpvLibrary> library = {});
    ~MpvCore();
    MpvCore(const MpvCore&) = delete;
    MpvCore& operator=(const MpvCore&) = delete;

    mpv_handle* handle() const { return handle_; }
    // libmpv's functions, to call with the handle.
    const MpvFunctions& api() const;

    // The object that receives a posted event of `wakeupEventType()` whenever
    // mpv has events waiting; none stops the posting. The target must clear
    // itself here before it is destroyed.
    void setWakeupTarget(QObject* target);
    // Lets the next wakeup post again; the target calls it before it drains.
    void rearmWakeup();
    static int wakeupEventType();

    // Receives ffmpeg's lines for this core (from any thread) and wakes the
    // target; the target takes them after each mpv event it reads, so a
    // line logged before mpv's reaction to it is handled first.
    FfmpegLogRouter::Receiver ffmpegLogReceiver() const;
    QList<RelayedFfmpegLine> takeFfmpegLines();
    // Marks the lines that come from now on as lines of a new load and
    // gives its number. mpv's events and ffmpeg's lines reach the target by
    // two ways: a line of the load may be read before mpv's start of it.
    std::uint64_t beginLoad();

private:
    struct Relay;
    MpvCore(std::shared_ptr<const MpvLibrary> library, mpv_handle* handle, std::shared_ptr<Relay> relay)
        : library_(std::move(library)), handle_(handle), relay_(std::move(relay))
    {
    }

    std::shared_ptr<const MpvLibrary> library_;
    mpv_handle* handle_;
    std::shared_ptr<Relay> relay_;
};

// Cores handed to their teardown thread and not yet destroyed.
int pendingMpvTeardowns();
// Waits until every handed-over core is destroyed; false when time ran out.
bool waitForMpvTeardowns(std::chrono::milliseconds limit);
// Destroys the core that holds ffmpeg's log for the run (made with the
// first player core), once no player core is left; the next player core
// makes it again.
void endFfmpegLogKeeper();

} // namespace tavelin
