#include "app/player/engine/mpv_core.h"

#include "app/player/engine/media_engine.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/mpv/mpv_library.h"

#include <atomic>
#include <clocale>
#include <condition_variable>
#include <thread>
#include <utility>

namespace tavelin {
namespace {

std::mutex teardownMutex;
std::condition_variable teardownDone;
int teardownsPending = 0;

void setOrThrow(const MpvFunctions& mpv, mpv_handle* handle, const char* name, const QString& value)
{
    const int error = mpv.set_option_string(handle, name, value.toUtf8().constData());
    if (error < 0) {
        mpv.terminate_destroy(handle);
        throw EngineError(QStringLiteral("libmpv refused the option ") + QLatin1String(name) + QStringLiteral(": ")
            + QString::fromUtf8(mpv.error_string(error)));
    }
}

// Throws EngineError when libmpv cannot make or start the core.
mpv_handle* startCore(const MpvFunctions& mpv, const MpvCoreConfig& config)
{
    mpv_handle* handle = mpv.create();
    if (!handle) throw EngineError(QStringLiteral("libmpv could not be created"));
    setOrThrow(mpv, handle, "vo", config.videoOutput);
    if (!config.audioOutput.isEmpty()) setOrThrow(mpv, handle, "ao", config.audioOutput);
    setOrThrow(mpv, handle, "title", QStringLiteral("Tavelin"));
    setOrThrow(mpv, handle, "demuxer-max-bytes", QStringLiteral("33554432"));
    setOrThrow(mpv, handle, "idle", QStringLiteral("yes"));
    // No user scripts and no youtube-dl hook: a provider's address must never
    // start another program, and the player needs neither.
    setOrThrow(mpv, handle, "load-scripts", QStringLiteral("no"));
    setOrThrow(mpv, handle, "ytdl", QStringLiteral("no"));
    setOrThrow(mpv, handle, "config", QStringLiteral("no"));
    setOrThrow(mpv, handle, "input-default-bindings", QStringLiteral("no"));
    const int error = mpv.initialize(handle);
    if (error < 0) {
        mpv.terminate_destroy(handle);
        throw EngineError(QStringLiteral("libmpv could not be initialised: ") + QString::fromUtf8(mpv.error_string(error)));
    }
    return handle;
}

// libmpv gives ffmpeg's log to the first core of the process and hands it
// back to libavutil's default (stderr) when that core is destroyed, even
// while other cores still play; a player failing during that teardown would
// lose the line that says why. The first core is therefore one made for
// nothing else, kept until the end of the run: no player's teardown takes
// the log from the router.
std::mutex keeperMutex;
std::shared_ptr<const MpvLibrary> keeperLibrary;
mpv_handle* logKeeper = nullptr;

// Throws EngineError when libmpv cannot make the core.
void keepFfmpegLog(const std::shared_ptr<const MpvLibrary>& library)
{
    std::lock_guard lock(keeperMutex);
    if (logKeeper) return;
    logKeeper = startCore(library->functions(), MpvCoreConfig{QStringLiteral("null"), QStringLiteral("null")});
    keeperLibrary = library;
}

} // namespace

struct MpvCore::Relay {
    std::mutex mutex;
    QObject* target = nullptr;
    std::atomic<bool> posted{false};
    QList<RelayedFfmpegLine> ffmpegLines;
    std::uint64_t load = 0;

    // Called with the mutex held.
    void post()
    {
        if (target && !posted.exchange(true)) {
            QCoreApplication::postEvent(target, new QEvent(static_cast<QEvent::Type>(MpvCore::wakeupEventType())));
        }
    }

    static void wakeup(void* context)
    {
        auto* relay = static_cast<Relay*>(context);
        std::lock_guard lock(relay->mutex);
        relay->post();
    }
};

int MpvCore::wakeupEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

std::shared_ptr<MpvCore> MpvCore::create(const MpvCoreConfig& config, std::shared_ptr<const MpvLibrary> library)
{
    // An engine asked for while the program still loads libmpv waits for it.
    if (!library) library = programMpvLibrary().wait();
    if (!library->isLoaded()) throw EngineUnavailableError(library->failure());
    const MpvFunctions& mpv = library->functions();
    // libmpv refuses to start unless numbers are read and written the C way;
    // the application object sets the user's locale when it starts.
    std::setlocale(LC_NUMERIC, "C");
    keepFfmpegLog(library);
    mpv_handle* handle = startCore(mpv, config);
    // The kept core took ffmpeg's log when it started; the router takes it
    // from libmpv, and keeps it as long as that core lives.
    FfmpegLogRouter::install(mpv.av_log_set_callback);
    auto relay = std::make_shared<Relay>();
    mpv.set_wakeup_callback(handle, &Relay::wakeup, relay.get());
    return std::shared_ptr<MpvCore>(new MpvCore(std::move(library), handle, std::move(relay)));
}

const MpvFunctions& MpvCore::api() const { return library_->functions(); }

MpvCore::~MpvCore()
{
    setWakeupTarget(nullptr);
    {
        std::lock_guard lock(teardownMutex);
        ++teardownsPending;
    }
    // The relay goes with the thread: mpv may call the wakeup callback until
    // the handle is destroyed.
    std::thread([library = library_, handle = handle_, relay = relay_] {
        library->functions().terminate_destroy(handle);
        std::lock_guard lock(teardownMutex);
        --teardownsPending;
        teardownDone.notify_all();
    }).detach();
}

void MpvCore::setWakeupTarget(QObject* target)
{
    std::lock_guard lock(relay_->mutex);
    relay_->target = target;
    relay_->posted = target != nullptr;
    if (target) QCoreApplication::postEvent(target, new QEvent(static_cast<QEvent::Type>(wakeupEventType())));
}

void MpvCore::rearmWakeup() { relay_->posted = false; }

FfmpegLogRouter::Receiver MpvCore::ffmpegLogReceiver() const
{
    return [relay = relay_](const FfmpegLogLine& line) {
        std::lock_guard lock(relay->mutex);
        if (!relay->target) return;
        relay->ffmpegLines.append({line, relay->load});
        relay->post();
    };
}

QList<RelayedFfmpegLine> MpvCore::takeFfmpegLines()
{
    std::lock_guard lock(relay_->mutex);
    return std::exchange(relay_->ffmpegLines, {});
}

std::uint64_t MpvCore::beginLoad()
{
    std::lock_guard lock(relay_->mutex);
    return ++relay_->load;
}

int pendingMpvTeardowns()
{
    std::lock_guard lock(teardownMutex);
    return teardownsPending;
}

bool waitForMpvTeardowns(std::chrono::milliseconds limit)
{
    std::unique_lock lock(teardownMutex);
    return teardownDone.wait_for(lock, limit, [] { return teardownsPending == 0; });
}

void endFfmpegLogKeeper()
{
    std::lock_guard lock(keeperMutex);
    if (!logKeeper) return;
    keeperLibrary->functions().terminate_destroy(std::exchange(logKeeper, nullptr));
    keeperLibrary.reset();
}

} // namespace tavelin
