#pragma once

#include <QString>

#include <cstdarg>
#include <functional>
#include <memory>

namespace tavelin {

// One warning or error of ffmpeg: "ffmpeg" for the network and I/O layers,
// "ffmpeg/decoder", "ffmpeg/demuxer" … for the others, as mpv names them.
struct FfmpegLogLine {
    bool isError = false;
    QString prefix;
    QString text;
};

// libmpv passes ffmpeg's messages to the first player core of the process
// only, and to none once that core is gone, so a second player (or one made
// while the last is still being torn down) would never see an HTTP status.
// The router takes ffmpeg's log over and hands every warning and error to
// each registered receiver, from whatever thread ffmpeg logs on.
class FfmpegLogRouter {
public:
    using Receiver = std::function<void(const FfmpegLogLine&)>;
    class Registration;

    using SetCallback = void (*)(void (*)(void*, int, const char*, va_list));
    // Takes ffmpeg's log (again) through libavutil's av_log_set_callback:
    // libmpv sets its own when a core starts and resets it when the core
    // that set it is destroyed.
    static void install(SetCallback setCallback);
    // The receiver gets lines until the registration is dropped.
    static std::unique_ptr<Registration> add(Receiver receiver);
};

class FfmpegLogRouter::Registration {
public:
    explicit Registration(int id) : id_(id) {}
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    int id_;
};

} // namespace tavelin
