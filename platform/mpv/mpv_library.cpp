/*
 * Opens libmpv at run time, fills a table of function pointers from it and accepts it only when
 * its client API has the expected major version. A failure is not thrown but kept as text in the
 * returned object. Because loading can be slow, MpvLibraryLoad does it once on a thread of its
 * own, and callers who need the result block until it is there.
 */
#include "platform/mpv/mpv_library.h"

#include "app/core/app_logger.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <dlfcn.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavelin {
namespace {

QString lastLoadError()
{
    // dlerror clears its message as it returns it, so this has to be called once, directly after
    // the failed dlopen.
    const char* error = dlerror();
    return error ? QString::fromLocal8Bit(error) : QString();
}

// Resolves one function of an open library; false (with the reason) when it lacks it.
template <class Function>
bool resolve(void* library, const QString& file, const char* name, Function& into, QString& failure)
{
    into = reinterpret_cast<Function>(dlsym(library, name));
    if (into) return true;
    failure = QStringLiteral("%1 lacks %2").arg(file, QLatin1String(name));
    return false;
}

} // namespace

std::shared_ptr<const MpvLibrary> MpvLibrary::load(const MpvLibraryFiles& files)
{
    // The object is returned on failure too and is never null; wait relies on that to tell a
    // finished load from a running one.
    auto library = std::make_shared<MpvLibrary>();
    QString& failure = library->failure_;
    MpvFunctions& f = library->functions_;
    // Never closed: libmpv's threads may outlive any point where closing
    // would be safe.
    void* mpv = dlopen(files.mpv.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!mpv) {
        failure = QStringLiteral("%1 could not be loaded: %2").arg(files.mpv, lastLoadError());
        return library;
    }
// Joins the prefix to the name, so create looks up mpv_create and fills f.create. The first
// function that is lacking ends load with its name in the failure text.
#define TAVELIN_RESOLVE_MPV(name) \
    if (!resolve(mpv, files.mpv, "mpv_" #name, f.name, failure)) return library;
    TAVELIN_RESOLVE_MPV(client_api_version)
    TAVELIN_RESOLVE_MPV(error_string)
    TAVELIN_RESOLVE_MPV(create)
    TAVELIN_RESOLVE_MPV(initialize)
    TAVELIN_RESOLVE_MPV(terminate_destroy)
    TAVELIN_RESOLVE_MPV(set_option_string)
    TAVELIN_RESOLVE_MPV(set_wakeup_callback)
    TAVELIN_RESOLVE_MPV(request_log_messages)
    TAVELIN_RESOLVE_MPV(observe_property)
    TAVELIN_RESOLVE_MPV(unobserve_property)
    TAVELIN_RESOLVE_MPV(command_async)
    TAVELIN_RESOLVE_MPV(command_node_async)
    TAVELIN_RESOLVE_MPV(set_property_async)
    TAVELIN_RESOLVE_MPV(get_property)
    TAVELIN_RESOLVE_MPV(get_property_async)
    TAVELIN_RESOLVE_MPV(free_node_contents)
    TAVELIN_RESOLVE_MPV(wait_event)
    TAVELIN_RESOLVE_MPV(render_context_create)
    TAVELIN_RESOLVE_MPV(render_context_set_update_callback)
    TAVELIN_RESOLVE_MPV(render_context_render)
    TAVELIN_RESOLVE_MPV(render_context_free)
#undef TAVELIN_RESOLVE_MPV
    const unsigned long version = f.client_api_version();
    // The major version is in the upper 16 bits and the minor in the lower: 0x20003 is 2.3. Only
    // the majors are compared, so a different minor passes.
    if ((version >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
        failure = QStringLiteral("libmpv %1.%2 is installed, but the player needs %3.x")
                      .arg(version >> 16)
                      .arg(version & 0xffff)
                      .arg(MPV_CLIENT_API_VERSION >> 16);
        return library;
    }
    // libmpv brought libavutil in already; this only finds it.
    void* avutil = dlopen(files.avutil.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!avutil) {
        failure = QStringLiteral("%1 could not be loaded: %2").arg(files.avutil, lastLoadError());
        return library;
    }
    // The return value is not needed in this last step, as a lacking function leaves its reason in
    // failure.
    resolve(avutil, files.avutil, "av_log_set_callback", f.av_log_set_callback, failure);
    return library;
}

// The thread holds its own reference to this. files and logFailure are set before the thread
// starts and only read afterwards, so they need no lock; started and library are guarded by the
// mutex.
struct MpvLibraryLoad::State {
    MpvLibraryFiles files;
    bool logFailure = false;
    std::mutex mutex;
    std::condition_variable ended;
    std::thread thread;
    std::shared_ptr<const MpvLibrary> library;
    bool started = false;
};

MpvLibraryLoad::MpvLibraryLoad(MpvLibraryFiles files, bool logFailure) : state_(std::make_shared<State>())
{
    state_->files = std::move(files);
    state_->logFailure = logFailure;
}

MpvLibraryLoad::~MpvLibraryLoad()
{
    // Waits for a load still in progress, since destroying a joinable std::thread ends the
    // program. Without a start there is nothing to join.
    if (state_->thread.joinable()) state_->thread.join();
}

void MpvLibraryLoad::start()
{
    std::lock_guard lock(state_->mutex);
    if (state_->started) return;
    state_->started = true;
    state_->thread = std::thread([state = state_] {
        // Runs without the mutex, so start and the check in endStartedLoad do not wait behind a
        // slow dlopen.
        auto library = MpvLibrary::load(state->files);
        if (!library->isLoaded() && state->logFailure) {
            // The logger belongs to the application's thread.
            if (QCoreApplication* app = QCoreApplication::instance()) {
                // The text is copied into the queued call, which may run long after this thread
                // has ended. Without an application object nothing is logged.
                QMetaObject::invokeMethod(app, [text = library->failure()] {
                    AppLogger().logError(QStringLiteral("No media engine: ") + text, QStringLiteral("MediaEngine"));
                }, Qt::QueuedConnection);
            }
        }
        std::lock_guard lock(state->mutex);
        state->library = std::move(library);
        state->ended.notify_all();
    });
}

std::shared_ptr<const MpvLibrary> MpvLibraryLoad::wait()
{
    // Starts the load if nobody has, as the wait below would otherwise not end. It must precede
    // the lock, because start takes the same mutex.
    start();
    std::unique_lock lock(state_->mutex);
    state_->ended.wait(lock, [this] { return state_->library != nullptr; });
    return state_->library;
}

// Gives null at once when no load was started, instead of starting one as wait would. The inner
// block releases the mutex before wait locks it again.
std::shared_ptr<const MpvLibrary> MpvLibraryLoad::endStartedLoad()
{
    {
        const std::lock_guard lock(state_->mutex);
        if (!state_->started) return nullptr;
    }
    return wait();
}

MpvLibraryLoad& programMpvLibrary()
{
    // Built on the first call, which is thread-safe for a local static; the loading itself begins
    // only with start or wait.
    static MpvLibraryLoad load({}, true);
    return load;
}

} // namespace tavelin
