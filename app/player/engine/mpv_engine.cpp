#include "app/player/engine/mpv_engine.h"

#include "app/core/when_all.h"
#include "app/player/engine/engine_options.h"

#include <QPointer>

#include "platform/mpv/mpv_library.h"

#include <cmath>
#include <cstring>
#include <list>
#include <vector>

namespace tavelin {
namespace {

enum Observed : std::uint64_t {
    kTimePos = 1,
    kDuration,
    kPause,
    kPausedForCache,
    kTrackList,
    kVid,
    kAid,
    kSid,
    kVolume,
};

QString text(const char* value) { return value ? QString::fromUtf8(value) : QString(); }

QVariant toVariant(const mpv_node& node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING: return text(node.u.string);
    case MPV_FORMAT_FLAG: return node.u.flag != 0;
    case MPV_FORMAT_INT64: return QVariant::fromValue<qint64>(node.u.int64);
    case MPV_FORMAT_DOUBLE: return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i) list.append(toVariant(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i) map.insert(text(node.u.list->keys[i]), toVariant(node.u.list->values[i]));
        return map;
    }
    default: return {};
    }
}

// Keeps the texts of a node alive for as long as the node is used.
class NodeBuilder {
public:
    mpv_node string(const QString& value)
    {
        texts_.push_back(value.toUtf8());
        mpv_node node{};
        node.format = MPV_FORMAT_STRING;
        node.u.string = texts_.back().data();
        return node;
    }
    mpv_node array(const QStringList& values)
    {
        std::vector<mpv_node> items;
        for (const QString& value : values) items.push_back(string(value));
        return array(std::move(items));
    }
    mpv_node array(std::vector<mpv_node> nodes)
    {
        auto& items = lists_.emplace_back(std::move(nodes));
        auto& list = nodeLists_.emplace_back();
        list.num = static_cast<int>(items.size());
        list.values = items.data();
        mpv_node node{};
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = &list;
        return node;
    }

private:
    // Lists, not vectors: earlier nodes point into them.
    std::list<QByteArray> texts_;
    std::list<std::vector<mpv_node>> lists_;
    std::list<mpv_node_list> nodeLists_;
};

QString endFileErrorText(const MpvFunctions& mpv, int error)
{
    // mpv's own wording for a stream that no demuxer recognises, which is
    // what garbage, an HTML page or a stalled download ends in.
    if (error == MPV_ERROR_UNKNOWN_FORMAT) return QStringLiteral("Failed to recognize file format.");
    return QStringLiteral("Playback failed: ") + text(mpv.error_string(error));
}

TrackLists tracksFrom(const mpv_node* node)
{
    TrackLists lists = TrackLists::initial();
    if (!node || node->format != MPV_FORMAT_NODE_ARRAY) return lists;
    for (int i = 0; i < node->u.list->num; ++i) {
        const QVariantMap entry = toVariant(node->u.list->values[i]).toMap();
        MediaTrack track;
        track.id = QString::number(entry.value(QStringLiteral("id")).toLongLong());
        if (entry.contains(QStringLiteral("title"))) track.title = entry.value(QStringLiteral("title")).toString();
        if (entry.contains(QStringLiteral("lang"))) track.language = entry.value(QStringLiteral("lang")).toString();
        const QString type = entry.value(QStringLiteral("type")).toString();
        if (type == QStringLiteral("video")) lists.video.append(track);
        else if (type == QStringLiteral("audio")) lists.audio.append(track);
        else if (type == QStringLiteral("sub")) lists.subtitle.append(track);
    }
    return lists;
}

// ffmpeg's notices that it reopens a dropped connection by itself (it does
// so for every stream, by the stream options); they carry the socket error.
bool isReconnectNotice(const QString& text)
{
    return text.contains(QLatin1String("Will reconnect at")) || text.contains(QLatin1String("Stream ends prematurely at"));
}

// The playlist entry mpv made for a load, from the reply of "loadfile".
std::optional<std::int64_t> loadedEntry(const mpv_node& result)
{
    if (result.format != MPV_FORMAT_NODE_MAP) return std::nullopt;
    for (int i = 0; i < result.u.list->num; ++i) {
        const mpv_node& value = result.u.list->values[i];
        if (std::strcmp(result.u.list->keys[i], "playlist_entry_id") == 0 && value.format == MPV_FORMAT_INT64) return value.u.int64;
    }
    return std::nullopt;
}

MediaTrack pick(const QList<MediaTrack>& list, const QString& id)
{
    for (const MediaTrack& track : list) {
        if (track.id == id) return track;
    }
    return id == MediaTrack::kNoId ? MediaTrack::noTrack() : MediaTrack::autoTrack();
}

} // namespace

class MpvEngine::ReplyAwaiter {
public:
    explicit ReplyAwaiter(std::shared_ptr<Reply> reply) : reply_(std::move(reply)) {}
    bool await_ready() const noexcept { return reply_->done; }
    void await_suspend(std::coroutine_handle<> handle) { reply_->waiter = handle; }
    int await_resume() const noexcept { return reply_->error; }

private:
    std::shared_ptr<Reply> reply_;
};

bool MpvEngine::isDecoderProbe(const QString& prefix, const QString& line)
{
    return prefix == QStringLiteral("vd") || prefix.startsWith(QStringLiteral("ffmpeg/video"))
        || prefix == QStringLiteral("ffmpeg/decoder") || line.contains(QLatin1String("AVHWDeviceContext"), Qt::CaseInsensitive);
}

void MpvEngine::onLogLine(bool isError, const QString& prefix, const QString& text)
{
    // A connection the caller stopped still speaks ("Will reconnect" when it
    // waited for its reply), after the next open has begun.
    if (!inFile_ || !current_) return;
    // Warnings only from the network layer: they carry the HTTP status and
    // the socket error.
    if (!isError && prefix != QStringLiteral("ffmpeg")) return;
    const QString line = prefix + QStringLiteral(": ") + text;
    // mpv tries each hardware decoder in turn and falls back to software by
    // itself, and ffmpeg reopens a dropped connection by itself: what they
    // report on the way only matters when no picture comes of it (then the
    // socket error of a reconnect that failed explains the failure).
    if (isDecoderProbe(prefix, line) || (prefix == QStringLiteral("ffmpeg") && isReconnectNotice(text))) {
        if (!pictureShown_) heldLines_.append(line);
        return;
    }
    Q_EMIT errorOccurred(line);
}

MpvEngine::MpvEngine(const MpvCoreConfig& config, std::shared_ptr<const MpvLibrary> library, QObject* parent)
    : MediaEngine(parent), core_(MpvCore::create(config, std::move(library)))
{
    const MpvFunctions& mpv = core_->api();
    mpv_handle* h = core_->handle();
    // Warnings too: ffmpeg reports HTTP statuses and socket errors as warnings.
    mpv.request_log_messages(h, "warn");
    mpv.observe_property(h, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv.observe_property(h, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv.observe_property(h, kPause, "pause", MPV_FORMAT_FLAG);
    mpv.observe_property(h, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv.observe_property(h, kTrackList, "track-list", MPV_FORMAT_NODE);
    mpv.observe_property(h, kVid, "vid", MPV_FORMAT_STRING);
    mpv.observe_property(h, kAid, "aid", MPV_FORMAT_STRING);
    mpv.observe_property(h, kSid, "sid", MPV_FORMAT_STRING);
    mpv.observe_property(h, kVolume, "volume", MPV_FORMAT_DOUBLE);
    core_->setWakeupTarget(this);
    ffmpegLog_ = FfmpegLogRouter::add(core_->ffmpegLogReceiver());
}

MpvEngine::~MpvEngine() { dispose(); }

void MpvEngine::dispose()
{
    if (!core_) return;
    Q_EMIT disposing();
    letMediaGo();
    ffmpegLog_.reset();
    core_->setWakeupTarget(nullptr);
    const MpvFunctions& mpv = core_->api();
    mpv_handle* h = core_->handle();
    mpv.unobserve_property(h, 0);
    for (std::uint64_t id = kTimePos; id <= kVolume; ++id) mpv.unobserve_property(h, id);
    // Stop the media now; the core itself goes when its last share does.
    const char* stopCommand[] = {"stop", nullptr};
    mpv.command_async(h, 0, stopCommand);
    core_.reset();
    // Calls still waiting end as refused. The engine is fully disposed by
    // now and nothing of it is touched after a caller resumes.
    auto waiting = std::move(replies_);
    replies_.clear();
    for (auto& [id, reply] : waiting) {
        reply->done = true;
        reply->error = MPV_ERROR_UNINITIALIZED;
        if (reply->waiter) reply->waiter.resume();
    }
}

std::shared_ptr<MpvEngine::Reply> MpvEngine::expectReply(std::uint64_t id)
{
    auto reply = std::make_shared<Reply>();
    reply->errorString = core_->api().error_string;
    replies_[id] = reply;
    return reply;
}

QCoro::Task<> MpvEngine::awaitReply(std::shared_ptr<Reply> reply, QString what)
{
    // Touches nothing of the engine after the wait: a refused call may
    // resume after the engine is gone.
    ReplyAwaiter awaiter(reply);
    const int error = co_await awaiter;
    if (error < 0) throw EngineError(what + QStringLiteral(": ") + text(reply->errorString(error)));
}

std::uint64_t MpvEngine::sendCommand(const QStringList& arguments, const QString& what)
{
    if (!core_) throw EngineError(what + QStringLiteral(": the engine was disposed"));
    NodeBuilder builder;
    const mpv_node node = builder.array(arguments);
    const std::uint64_t id = nextReplyId_++;
    expectReply(id);
    const int error = core_->api().command_node_async(core_->handle(), id, const_cast<mpv_node*>(&node));
    if (error < 0) {
        replies_.erase(id);
        throw EngineError(what + QStringLiteral(": ") + text(core_->api().error_string(error)));
    }
    return id;
}

QCoro::Task<> MpvEngine::command(QStringList arguments, QString what)
{
    auto reply = replies_.at(sendCommand(arguments, what));
    co_await awaitReply(std::move(reply), std::move(what));
}

QCoro::Task<> MpvEngine::setProperty(QString name, EngineOptionValue value)
{
    const QString what = QStringLiteral("Failed to set ") + name;
    if (!core_) throw EngineError(what + QStringLiteral(": the engine was disposed"));
    NodeBuilder builder;
    mpv_node node = std::holds_alternative<QString>(value) ? builder.string(std::get<QString>(value))
                                                           : builder.array(std::get<QStringList>(value));
    const std::uint64_t id = nextReplyId_++;
    auto reply = expectReply(id);
    const int error = core_->api().set_property_async(core_->handle(), id, name.toUtf8().constData(), MPV_FORMAT_NODE, &node);
    if (error < 0) {
        replies_.erase(id);
        throw EngineError(what + QStringLiteral(": ") + text(core_->api().error_string(error)));
    }
    co_await awaitReply(std::move(reply), std::move(what));
}

QCoro::Task<> MpvEngine::setOptions(EngineOptions options)
{
    if (!core_) throw EngineError(QStringLiteral("Failed to set options: the engine was disposed"));
    // Everything is handed to mpv first and awaited afterwards.
    std::vector<QCoro::Task<>> pending;
    pending.reserve(options.size());
    for (const EngineOption& option : options) pending.push_back(setProperty(option.name, option.value));
    co_await whenAll(std::move(pending));
}

void MpvEngine::letMediaGo()
{
    loadReply_ = 0;
    loadEntry_.reset();
    current_ = false;
    awaitingStart_ = false;
    earlyLines_.clear();
    pictureQuery_ = 0;
    publishPictureWidth(std::nullopt);
}

QCoro::Task<> MpvEngine::stop()
{
    letMediaGo();
    QStringList arguments{QStringLiteral("stop")};
    QString what = QStringLiteral("Failed to stop");
    co_await command(std::move(arguments), std::move(what));
}

QCoro::Task<> MpvEngine::open(QString url, OrderedTextMap requestHeaders)
{
    letMediaGo();
    // The headers go to the request options right before the load, which
    // takes them over for this media. mpv takes per-load options only as
    // texts, where a "," inside a header would split it; a list property
    // keeps every entry whole. The user agent and the referrer have options
    // of their own, so ffmpeg sends each of them once.
    QString userAgent;
    QString referrer;
    OrderedTextMap others;
    for (const auto& [name, value] : requestHeaders) {
        if (name.compare(QStringLiteral("user-agent"), Qt::CaseInsensitive) == 0) {
            if (userAgent.isEmpty()) userAgent = cleanHeaderValue(value);
        } else if (name.compare(QStringLiteral("referer"), Qt::CaseInsensitive) == 0) {
            if (referrer.isEmpty()) referrer = cleanHeaderValue(value);
        } else {
            others.insertOrAssign(name, value);
        }
    }
    EngineOptions options;
    if (!userAgent.isEmpty()) options.append({QStringLiteral("user-agent"), userAgent});
    options.append({QStringLiteral("referrer"), referrer});
    options.append({QStringLiteral("http-header-fields"), buildHttpHeaderFields(others)});
    for (EngineOption& option : options) {
        QString name = option.name;
        EngineOptionValue value = option.value;
        co_await setProperty(std::move(name), std::move(value));
    }
    const QString what = QStringLiteral("Failed to open");
    // The load's reply names the playlist entry whose media will be ours.
    load_ = core_->beginLoad();
    awaitingStart_ = true;
    loadReply_ = sendCommand({QStringLiteral("loadfile"), url, QStringLiteral("replace")}, what);
    co_await awaitReply(replies_.at(loadReply_), what);
}

QCoro::Task<> MpvEngine::seek(Micros position)
{
    const double seconds = static_cast<double>(position.count()) / 1e6;
    QStringList arguments{QStringLiteral("seek"), QString::number(seconds, 'f', 6), QStringLiteral("absolute")};
    QString what = QStringLiteral("Failed to seek");
    co_await command(std::move(arguments), std::move(what));
}

QCoro::Task<> MpvEngine::setRate(double rate)
{
    QString name = QStringLiteral("speed");
    EngineOptionValue value = QString::number(rate);
    co_await setProperty(std::move(name), std::move(value));
}

QCoro::Task<> MpvEngine::setPaused(bool paused)
{
    QString name = QStringLiteral("pause");
    EngineOptionValue value = paused ? QStringLiteral("yes") : QStringLiteral("no");
    co_await setProperty(std::move(name), std::move(value));
}

QCoro::Task<> MpvEngine::setVolume(double volume)
{
    QString name = QStringLiteral("volume");
    EngineOptionValue value = QString::number(volume, 'f', 2);
    co_await setProperty(std::move(name), std::move(value));
}

QCoro::Task<> MpvEngine::selectTrack(TrackKind kind, QString id)
{
    QString name = kind == TrackKind::video ? QStringLiteral("vid") : kind == TrackKind::audio ? QStringLiteral("aid") : QStringLiteral("sid");
    EngineOptionValue value = std::move(id);
    co_await setProperty(std::move(name), std::move(value));
}

std::optional<QVariant> MpvEngine::readProperty(const QString& name) const
{
    if (!core_) return std::nullopt;
    mpv_node node{};
    const MpvFunctions& mpv = core_->api();
    if (mpv.get_property(core_->handle(), name.toUtf8().constData(), MPV_FORMAT_NODE, &node) < 0) return std::nullopt;
    QVariant value = toVariant(node);
    mpv.free_node_contents(&node);
    return value;
}

bool MpvEngine::event(QEvent* event)
{
    if (event->type() == MpvCore::wakeupEventType()) {
        pump();
        return true;
    }
    return MediaEngine::event(event);
}

void MpvEngine::pump()
{
    QPointer<MpvEngine> self(this);
    if (!core_) return;
    core_->rearmWakeup();
    while (self && core_) {
        mpv_event* next = core_->api().wait_event(core_->handle(), 0);
        // ffmpeg's lines that came in meanwhile happened before the event,
        // or after mpv queued it: the network layer's word on the latest
        // load (a refused connection, an HTTP status) may be read here
        // before the start of that load, when this thread was busy, and is
        // kept for it. What the demuxers and decoders say then is of the
        // media the load replaces, which goes on speaking while it closes.
        for (const RelayedFfmpegLine& relayed : core_->takeFfmpegLines()) {
            if (awaitingStart_ && !inFile_ && relayed.load == load_ && relayed.line.prefix == QStringLiteral("ffmpeg")) {
                earlyLines_.append(relayed.line);
                continue;
            }
            onLogLine(relayed.line.isError, relayed.line.prefix, relayed.line.text);
            if (!self || !core_) return;
        }
        if (next->event_id == MPV_EVENT_NONE) return;
        handle(*next);
    }
}

void MpvEngine::handle(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_START_FILE:
        inFile_ = true;
        current_ = loadEntry_ && *loadEntry_ == static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
        loading_ = true;
        pictureShown_ = false;
        pictureQuery_ = 0;
        heldLines_.clear();
        if (completed_) {
            completed_ = false;
            Q_EMIT completedChanged(false);
        }
        updateBuffering();
        if (current_) {
            awaitingStart_ = false;
            QPointer<MpvEngine> self(this);
            for (const FfmpegLogLine& line : std::exchange(earlyLines_, {})) {
                onLogLine(line.isError, line.prefix, line.text);
                if (!self || !core_) return;
            }
        }
        break;
    case MPV_EVENT_FILE_LOADED:
        fileLoaded_ = true;
        updatePlaying();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        loading_ = false;
        updateBuffering();
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        const bool ours = inFile_ && current_;
        inFile_ = false;
        current_ = false;
        fileLoaded_ = false;
        loading_ = false;
        pictureShown_ = false;
        const QStringList held = std::exchange(heldLines_, {});
        if (ours) publishPictureWidth(std::nullopt);
        updatePlaying();
        updateBuffering();
        if (!ours) break;
        // A playlist file: its entries play on as this load.
        if (end->reason == MPV_END_FILE_REASON_REDIRECT && end->playlist_insert_num_entries > 0) loadEntry_ = end->playlist_insert_id;
        for (const QString& line : held) Q_EMIT errorOccurred(line);
        if (end->reason == MPV_END_FILE_REASON_EOF) {
            completed_ = true;
            Q_EMIT completedChanged(true);
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
            Q_EMIT errorOccurred(endFileErrorText(core_->api(), end->error));
        }
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* message = static_cast<const mpv_event_log_message*>(event.data);
        if (message->log_level > MPV_LOG_LEVEL_WARN) break;
        onLogLine(message->log_level <= MPV_LOG_LEVEL_ERROR, text(message->prefix), text(message->text).trimmed());
        break;
    }
    case MPV_EVENT_VIDEO_RECONFIG: onVideoReconfig(); break;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        if (pictureQuery_ != 0 && event.reply_userdata == pictureQuery_) onPictureWidth(event);
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        if (property->format == MPV_FORMAT_NONE) {
            onPropertyChange(event.reply_userdata, nullptr);
            break;
        }
        mpv_node node{};
        node.format = property->format;
        switch (property->format) {
        case MPV_FORMAT_DOUBLE: node.u.double_ = *static_cast<double*>(property->data); break;
        case MPV_FORMAT_FLAG: node.u.flag = *static_cast<int*>(property->data); break;
        case MPV_FORMAT_INT64: node.u.int64 = *static_cast<std::int64_t*>(property->data); break;
        case MPV_FORMAT_STRING: node.u.string = *static_cast<char**>(property->data); break;
        case MPV_FORMAT_NODE: node = *static_cast<mpv_node*>(property->data); break;
        default: return;
        }
        onPropertyChange(event.reply_userdata, &node);
        break;
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
    case MPV_EVENT_COMMAND_REPLY: {
        if (event.event_id == MPV_EVENT_COMMAND_REPLY && loadReply_ != 0 && event.reply_userdata == loadReply_) {
            loadReply_ = 0;
            if (event.error >= 0) loadEntry_ = loadedEntry(static_cast<const mpv_event_command*>(event.data)->result);
        }
        auto it = replies_.find(event.reply_userdata);
        if (it == replies_.end()) break;
        auto reply = it->second;
        replies_.erase(it);
        reply->done = true;
        reply->error = event.error;
        if (reply->waiter) reply->waiter.resume();
        break;
    }
    default: break;
    }
}

void MpvEngine::onPropertyChange(std::uint64_t id, const mpv_node* value)
{
    switch (id) {
    case kTimePos:
        if (value) Q_EMIT positionChanged(Micros(std::llround(value->u.double_ * 1e6)));
        break;
    case kDuration:
        if (value) Q_EMIT durationChanged(Micros(std::llround(value->u.double_ * 1e6)));
        break;
    case kPause:
        paused_ = value && value->u.flag;
        updatePlaying();
        break;
    case kPausedForCache:
        pausedForCache_ = value && value->u.flag;
        updateBuffering();
        break;
    case kTrackList: {
        TrackLists next = tracksFrom(value);
        if (next != tracks_) {
            tracks_ = std::move(next);
            Q_EMIT tracksChanged(tracks_);
        }
        publishSelection();
        break;
    }
    case kVid:
    case kAid:
    case kSid: {
        const QString selected = value ? text(value->u.string) : MediaTrack::kAutoId;
        (id == kVid ? videoId_ : id == kAid ? audioId_ : subtitleId_) = selected;
        publishSelection();
        break;
    }
    case kVolume:
        if (value) Q_EMIT volumeChanged(value->u.double_);
        break;
    default: break;
    }
}

void MpvEngine::onVideoReconfig()
{
    pictureQuery_ = 0;
    if (!inFile_ || !current_ || !core_) return;
    // The output is set up for a decoded frame (or let go when the video
    // ends); what the container declared earlier does not count. Asked
    // without waiting, so the events keep their order.
    const std::uint64_t id = nextReplyId_++;
    if (core_->api().get_property_async(core_->handle(), id, "video-out-params/w", MPV_FORMAT_INT64) >= 0) pictureQuery_ = id;
}

void MpvEngine::onPictureWidth(const mpv_event& event)
{
    pictureQuery_ = 0;
    if (!inFile_ || !current_) return;
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    const bool known = event.error >= 0 && property && property->format == MPV_FORMAT_INT64;
    const std::int64_t pixels = known ? *static_cast<std::int64_t*>(property->data) : 0;
    if (pixels <= 0) {
        publishPictureWidth(std::nullopt);
        return;
    }
    pictureShown_ = true;
    heldLines_.clear();
    publishPictureWidth(static_cast<int>(pixels));
}

void MpvEngine::publishPictureWidth(std::optional<int> width)
{
    if (width == pictureWidth_) return;
    pictureWidth_ = width;
    Q_EMIT videoWidthChanged(width);
}

void MpvEngine::updatePlaying()
{
    const bool playing = fileLoaded_ && !paused_;
    if (playing == playing_) return;
    playing_ = playing;
    Q_EMIT playingChanged(playing);
}

void MpvEngine::updateBuffering()
{
    const bool buffering = inFile_ && (loading_ || pausedForCache_);
    if (buffering == buffering_) return;
    buffering_ = buffering;
    Q_EMIT bufferingChanged(buffering);
}

void MpvEngine::publishSelection()
{
    TrackSelection next{pick(tracks_.video, videoId_), pick(tracks_.audio, audioId_), pick(tracks_.subtitle, subtitleId_)};
    if (next == selection_) return;
    selection_ = std::move(next);
    Q_EMIT selectedTracksChanged(selection_);
}

} // namespace tavelin
