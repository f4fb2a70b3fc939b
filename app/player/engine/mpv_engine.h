#pragma once

#include "app/player/engine/media_engine.h"
#include "app/player/engine/mpv_core.h"

#include <coroutine>
#include <cstdint>
#include <memory>
#include <unordered_map>

struct mpv_event;
struct mpv_node;

namespace tavelin {

// The player's engine over libmpv's client API. Lives on the thread that
// made it: mpv's wakeups are posted to it and its events are read there, so
// every signal is emitted on that thread. Calls go through mpv's
// asynchronous API, so no call blocks the thread while the core is busy.
//
// Events of a media item are passed on only while it is the one of the
// latest open: once the caller stops it or opens another, nothing it still
// reports (a failure, a picture, its end) answers the caller any more.
// Error events are mpv's error messages and ffmpeg's network warnings (they
// carry the HTTP status and the socket error) and a failed end of that
// media. Failures of mpv's search for a hardware decoder and ffmpeg's
// notices that it reopens a connection by itself are no failures of their
// own: they are held back until the media ends without ever showing a
// picture. The video width is that of a decoded picture at the video
// output, never the size the container announces before any frame arrived.
class MpvEngine final : public MediaEngine {
    Q_OBJECT
public:
    // Throws EngineError when libmpv cannot be set up (see `MpvCore::create`).
    explicit MpvEngine(const MpvCoreConfig& config = {}, std::shared_ptr<const MpvLibrary> library = {}, QObject* parent = nullptr);
    ~MpvEngine() override;

    bool isNative() const override { return false; }
    QCoro::Task<> setOptions(EngineOptions options) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> open(QString url, OrderedTextMap requestHeaders) override;
    QCoro::Task<> seek(Micros position) override;
    QCoro::Task<> setRate(double rate) override;
    QCoro::Task<> setPaused(bool paused) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> selectTrack(TrackKind kind, QString id) override;
    std::optional<QVariant> readProperty(const QString& name) const override;
    void dispose() override;
    bool isDisposed() const override { return !core_; }

    // The core, for a render context made over it; none once disposed.
    std::shared_ptr<MpvCore> core() const { return core_; }

Q_SIGNALS:
    // Emitted by dispose, before the core is let go: a render context over
    // the core must be freed now.
    void disposing();

protected:
    bool event(QEvent* event) override;

private:
    struct Reply {
        std::coroutine_handle<> waiter;
        int error = 0;
        bool done = false;
        // libmpv's texts of its errors; the reply may outlive the engine.
        const char* (*errorString)(int) = nullptr;
    };
    class ReplyAwaiter;

    std::shared_ptr<Reply> expectReply(std::uint64_t id);
    static QCoro::Task<> awaitReply(std::shared_ptr<Reply> reply, QString what);
    // Sends the command and gives the id its reply will carry.
    std::uint64_t sendCommand(const QStringList& arguments, const QString& what);
    QCoro::Task<> command(QStringList arguments, QString what);
    QCoro::Task<> setProperty(QString name, EngineOptionValue value);

    void pump();
    void handle(const mpv_event& event);
    void onPropertyChange(std::uint64_t id, const mpv_node* value);
    void updatePlaying();
    void updateBuffering();
    void publishSelection();
    // The media mpv is in stops being the caller's: what it reports from now
    // on is dropped.
    void letMediaGo();
    void onVideoReconfig();
    void onPictureWidth(const mpv_event& event);
    void publishPictureWidth(std::optional<int> width);
    static bool isDecoderProbe(const QString& prefix, const QString& line);
    void onLogLine(bool isError, const QString& prefix, const QString& text);

    std::shared_ptr<MpvCore> core_;
    std::unique_ptr<FfmpegLogRouter::Registration> ffmpegLog_;
    std::uint64_t nextReplyId_ = 1000;
    std::unordered_map<std::uint64_t, std::shared_ptr<Reply>> replies_;

    // The reply of the latest load, until it came, and the playlist entry
    // mpv made for that load; none once the media is let go.
    std::uint64_t loadReply_ = 0;
    std::optional<std::int64_t> loadEntry_;
    // Between the start and the end of a media item, and whether that item
    // is the one of the latest load.
    bool inFile_ = false;
    bool current_ = false;
    // The number of the latest load (`MpvCore::beginLoad`), whether mpv's
    // start of it is still to be read, and ffmpeg's lines of that load that
    // were read before it: they are handled once it starts.
    std::uint64_t load_ = 0;
    bool awaitingStart_ = false;
    QList<FfmpegLogLine> earlyLines_;
    // The width of the video output asked for at its last reconfiguration.
    std::uint64_t pictureQuery_ = 0;
    std::optional<int> pictureWidth_;
    bool fileLoaded_ = false;
    bool loading_ = false;
    bool paused_ = false;
    bool pausedForCache_ = false;
    bool playing_ = false;
    bool buffering_ = false;
    bool completed_ = false;
    bool pictureShown_ = false;
    // What matters only if no picture comes (above).
    QStringList heldLines_;
    TrackLists tracks_ = TrackLists::initial();
    QString videoId_ = MediaTrack::kAutoId;
    QString audioId_ = MediaTrack::kAutoId;
    QString subtitleId_ = MediaTrack::kAutoId;
    TrackSelection selection_;
};

} // namespace tavelin
