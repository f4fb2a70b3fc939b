#pragma once

#include <QString>

#include <mpv/client.h>
#include <mpv/render_gl.h>

extern "C" {
#include <libavutil/log.h>
}

#include <memory>

namespace tavelin {

// The functions of libmpv (and the one of ffmpeg's libavutil) that the
// player calls, resolved once. The program does not link libmpv: loading it
// and the ~190 libraries behind it takes longer than drawing the first
// screen, and glibc loads one library at a time, so it is loaded after the
// first frame.
struct MpvFunctions {
    decltype(&::mpv_client_api_version) client_api_version = nullptr;
    decltype(&::mpv_error_string) error_string = nullptr;
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
    decltype(&::mpv_set_option_string) set_option_string = nullptr;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
    decltype(&::mpv_request_log_messages) request_log_messages = nullptr;
    decltype(&::mpv_observe_property) observe_property = nullptr;
    decltype(&::mpv_unobserve_property) unobserve_property = nullptr;
    decltype(&::mpv_command_async) command_async = nullptr;
    decltype(&::mpv_command_node_async) command_node_async = nullptr;
    decltype(&::mpv_set_property_async) set_property_async = nullptr;
    decltype(&::mpv_get_property) get_property = nullptr;
    decltype(&::mpv_get_property_async) get_property_async = nullptr;
    decltype(&::mpv_free_node_contents) free_node_contents = nullptr;
    decltype(&::mpv_wait_event) wait_event = nullptr;
    decltype(&::mpv_render_context_create) render_context_create = nullptr;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
    decltype(&::mpv_render_context_render) render_context_render = nullptr;
    decltype(&::mpv_render_context_free) render_context_free = nullptr;
    decltype(&::av_log_set_callback) av_log_set_callback = nullptr;
};

// The files to load: by default the versions the program was built against.
struct MpvLibraryFiles {
    QString mpv = QStringLiteral("libmpv.so.%1").arg(MPV_CLIENT_API_VERSION >> 16);
    QString avutil = QStringLiteral("libavutil.so.%1").arg(LIBAVUTIL_VERSION_MAJOR);
};

// libmpv as loaded: every function, or why it is not usable (the library
// is missing, lacks a function or has another interface version). A loaded
// library stays loaded for the rest of the run.
class MpvLibrary {
public:
    static std::shared_ptr<const MpvLibrary> load(const MpvLibraryFiles& files = {});

    bool isLoaded() const { return failure_.isEmpty(); }
    const QString& failure() const { return failure_; }
    // Only when loaded.
    const MpvFunctions& functions() const { return functions_; }

private:
    MpvFunctions functions_;
    QString failure_;
};

// One load of libmpv on a thread of its own. Whoever needs the library
// waits for the load to end (and starts it, when nobody has).
class MpvLibraryLoad {
public:
    // `logFailure`: the reason of a failed load is logged when the load ends.
    explicit MpvLibraryLoad(MpvLibraryFiles files = {}, bool logFailure = false);
    ~MpvLibraryLoad();
    MpvLibraryLoad(const MpvLibraryLoad&) = delete;
    MpvLibraryLoad& operator=(const MpvLibraryLoad&) = delete;

    // Starts the load; later calls do nothing.
    void start();
    // The library once its load has ended.
    std::shared_ptr<const MpvLibrary> wait();
    // For the end of the run: a load under way ends first (a process that
    // ends inside a library's loading finds that library half there); none
    // is started. The library, or none when no load was started.
    std::shared_ptr<const MpvLibrary> endStartedLoad();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The program's load of libmpv; a failed one is logged once.
MpvLibraryLoad& programMpvLibrary();

} // namespace tavelin
