/*
 * Drives a native player over two method channels of the same name, one for each direction.
 * Commands pass through invoke(), which waits for the surface, adds the generation and turns the
 * reply into a Result; asEngineCall() turns that into the engine interface's exceptions. Events
 * enter at handleEvent(), which drops those of another generation and passes state events to
 * handleState() to update state_ and emit signals. Until markSurfaceReady() is called, invoke()
 * sends nothing and its commands time out.
 */
#include "app/player/native/native_tv_player.h"

#include "app/core/completion.h"
#include "app/player/native/channel_call.h"
#include "app/player/native/native_channels.h"
#include "app/player/native/native_player_tracks.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tavelin {
namespace {

QString currentMicrosText()
{
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    return QString::number(now.count());
}

QVariantMap textMap(const OrderedTextMap& headers)
{
    // QVariantMap sorts by key, so the headers' order is not kept, and a repeated name would end
    // with its last value.
    QVariantMap map;
    for (const auto& [name, value] : headers) map.insert(name, value);
    return map;
}

std::optional<int> optionalInt(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return value.toInt();
}

QString trackType(TrackKind kind)
{
    switch (kind) {
    case TrackKind::video: return QStringLiteral("video");
    case TrackKind::audio: return QStringLiteral("audio");
    case TrackKind::subtitle: return QStringLiteral("subtitle");
    }
    return {};
}

TrackSelection noneSelected()
{
    return {MediaTrack::noTrack(), MediaTrack::noTrack(), MediaTrack::noTrack()};
}

} // namespace

// id_ is declared before the two channels, so it is already set when their names are built from
// it; the parameter may have been moved from by then.
NativeTvPlayer::NativeTvPlayer(NativeMessengers messengers, std::shared_ptr<Scheduler> scheduler, QString id)
    : id_(id.isEmpty() ? currentMicrosText() : std::move(id))
    , toNative_(kNativePlayerChannelPrefix + id_, std::move(messengers.toNative))
    , toApp_(kNativePlayerChannelPrefix + id_, std::move(messengers.toApp))
    , scheduler_(std::move(scheduler))
{
    state_.selectedTracks = noneSelected();
    toApp_.setMethodCallHandler(this, [this](const MethodCall& call, const MethodReply& reply) {
        handleEvent(call);
        reply.success();
    });
}

NativeTvPlayer::~NativeTvPlayer()
{
    dispose();
}

void NativeTvPlayer::markSurfaceReady()
{
    if (surfaceReady_) return;
    surfaceReady_ = true;
    // The list is emptied before the waiters are completed, so code that a completion resumes does
    // not change the list being walked.
    auto waiters = std::move(surfaceWaiters_);
    surfaceWaiters_.clear();
    for (const auto& waiter : waiters) {
        if (auto completion = waiter.lock()) completion->complete();
    }
}

QCoro::Task<bool> NativeTvPlayer::waitForSurface()
{
    if (surfaceReady_) co_return true;
    auto woken = std::make_shared<Completion>();
    auto timedOut = std::make_shared<bool>(false);
    surfaceWaiters_.push_back(woken);
    // Each waiting command has its own timer; a timeout leaves surfaceReady_ false, so the next
    // command waits up to 12,000 ms again.
    auto timer = scheduler_->singleShot(kSurfaceWait, [woken, timedOut] {
        *timedOut = true;
        woken->complete();
    });
    auto waiting = Completion::waitFor(woken);
    co_await waiting;
    // Only locals are read after the wait, because the player may have been destroyed meanwhile.
    co_return !*timedOut;
}

void NativeTvPlayer::fail(const QString& code, int generation)
{
    if (!disposed_ && generation_ == generation) Q_EMIT errorOccurred(code);
}

QCoro::Task<Result<bool>> NativeTvPlayer::invoke(QString method, QVariantMap arguments)
{
    // Noted before the wait, so that a later open or stop cancels this command. If a new player
    // opens media as generation 1 and is stopped before its surface exists, the stop raises the
    // number to 2: the waiting open ends with kCancelled and only the stop goes out.
    const int generation = generation_;
    const QPointer<NativeTvPlayer> self(this);
    const bool ready = co_await waitForSurface();
    if (!self || disposed_ || generation_ != generation) co_return Result<bool>::failure(kCancelled);
    if (!ready) {
        fail(kSurfaceTimeout, generation);
        co_return Result<bool>::failure(kSurfaceTimeout);
    }
    arguments.insert(QStringLiteral("generation"), generation);
    const MethodResult reply = co_await callChannel(toNative_, method, arguments, this);
    // An answer that arrives after a newer open still reaches this caller, but fail() compares the
    // generation and emits no signal for it.
    if (!self) co_return Result<bool>::failure(kCancelled);
    switch (reply.kind()) {
    case MethodResult::Kind::success: co_return Result<bool>::success(true);
    case MethodResult::Kind::error:
        fail(reply.errorCode(), generation);
        co_return Result<bool>::failure(reply.errorCode());
    case MethodResult::Kind::notImplemented:
        fail(kSurfaceUnavailable, generation);
        co_return Result<bool>::failure(kSurfaceUnavailable);
    }
    co_return Result<bool>::failure(kSurfaceUnavailable);
}

QCoro::Task<Result<bool>> NativeTvPlayer::openMedia(QString url, OrderedTextMap headers, Micros start, std::optional<QString> preferredLanguage)
{
    ++generation_;
    // Whether the new media can seek is unknown until one of its state events says so.
    if (seekable_) {
        seekable_.reset();
        Q_EMIT seekableChanged(seekable_);
    }
    QVariantMap arguments{
        {QStringLiteral("url"), url},
        {QStringLiteral("headers"), textMap(headers)},
        {QStringLiteral("positionMs"), static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(start).count())},
        {QStringLiteral("play"), true},
        {QStringLiteral("preferredLanguage"), preferredLanguage ? QVariant(*preferredLanguage) : QVariant::fromValue(nullptr)},
    };
    return invoke(QStringLiteral("open"), std::move(arguments));
}

QCoro::Task<Result<bool>> NativeTvPlayer::prepareToExit()
{
    // Raises no generation: it belongs to the current media, and a newer open or stop cancels it
    // while it waits for the surface.
    return invoke(QStringLiteral("prepareToExit"));
}

QCoro::Task<Result<bool>> NativeTvPlayer::present(QString fit, double subtitleScale, bool subtitleBackground)
{
    return invoke(QStringLiteral("presentation"), {{QStringLiteral("fit"), fit}, {QStringLiteral("subtitleScale"), subtitleScale},
                                                      {QStringLiteral("subtitleBackground"), subtitleBackground}});
}

QCoro::Task<> NativeTvPlayer::asEngineCall(QCoro::Task<Result<bool>> call)
{
    const Result<bool> result = co_await std::move(call);
    // Cancellation is told apart only by its message, so an error code with the same text would
    // end quietly too.
    if (result.isSuccess() || result.errorMessage() == kCancelled) co_return;
    throw EngineError(result.errorMessage());
}

QCoro::Task<> NativeTvPlayer::setOptions(EngineOptions)
{
    // The native player takes no engine options.
    co_return;
}

QCoro::Task<> NativeTvPlayer::stop()
{
    // Raised first, so the stop carries the new number and events of the media being stopped no
    // longer match.
    ++generation_;
    return asEngineCall(invoke(QStringLiteral("stop")));
}

QCoro::Task<> NativeTvPlayer::open(QString url, OrderedTextMap requestHeaders)
{
    return asEngineCall(openMedia(std::move(url), std::move(requestHeaders), Micros(0), std::nullopt));
}

QCoro::Task<> NativeTvPlayer::seek(Micros position)
{
    // The cast cuts off the fraction: 1,999 microseconds are sent as 1 ms.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(position).count();
    return asEngineCall(invoke(QStringLiteral("seek"), {{QStringLiteral("positionMs"), static_cast<qint64>(ms)}}));
}

QCoro::Task<> NativeTvPlayer::setRate(double)
{
    // The native side has no rate command.
    co_return;
}

QCoro::Task<> NativeTvPlayer::setPaused(bool paused)
{
    return asEngineCall(invoke(paused ? QStringLiteral("pause") : QStringLiteral("play")));
}

QCoro::Task<> NativeTvPlayer::setVolume(double volume)
{
    // Out-of-range values are clamped: 130 is sent as 100 and -5 as 0.
    return asEngineCall(invoke(QStringLiteral("volume"), {{QStringLiteral("volume"), std::clamp(volume, 0.0, 100.0)}}));
}

QCoro::Task<> NativeTvPlayer::selectTrack(TrackKind kind, QString id)
{
    return asEngineCall(invoke(QStringLiteral("track"), {{QStringLiteral("type"), trackType(kind)}, {QStringLiteral("id"), id}}));
}

std::optional<QVariant> NativeTvPlayer::readProperty(const QString&) const
{
    return std::nullopt;
}

void NativeTvPlayer::dispose()
{
    if (disposed_) return;
    // Set before the waiters are woken, so the commands they hold back end as cancelled and are
    // not sent.
    disposed_ = true;
    ++generation_;
    markSurfaceReady();
    toApp_.setMethodCallHandler(this, {});
    // Sent without waiting for the surface; its answer does not matter.
    toNative_.invokeMethod(QStringLiteral("dispose"));
}

void NativeTvPlayer::handleEvent(const MethodCall& call)
{
    if (disposed_) return;
    const QVariantMap event = call.arguments.toMap();
    const QVariant generation = event.value(QStringLiteral("generation"));
    // A missing generation is rejected explicitly because toInt() would make it 0, the number of a
    // player that has opened nothing.
    if (!generation.isValid() || generation.toInt() != generation_) return;
    if (call.method == QStringLiteral("error")) {
        Q_EMIT errorOccurred(event.value(QStringLiteral("code")).toString());
    } else if (call.method == QStringLiteral("handOff")) {
        if (!handOff_) {
            handOff_ = true;
            Q_EMIT handOffChanged(true);
        }
    } else if (call.method == QStringLiteral("state")) {
        handleState(event);
    }
}

void NativeTvPlayer::handleState(const QVariantMap& event)
{
    const qint64 durationMs = event.value(QStringLiteral("durationMs")).toLongLong();
    const QVariant seekable = event.value(QStringLiteral("seekable"));
    // Ignored while the duration is 0 or missing, so seekable_ keeps its earlier value until a
    // length is known.
    if (seekable.isValid() && !seekable.isNull() && durationMs > 0) {
        seekable_ = seekable.toBool();
        Q_EMIT seekableChanged(seekable_);
    }

    const QVariant tracks = event.value(QStringLiteral("tracks"));
    const bool hasTracks = tracks.isValid() && !tracks.isNull();
    const QVariant versionValue = event.value(QStringLiteral("tracksVersion"));
    const std::optional<qint64> version =
        versionValue.isValid() && !versionValue.isNull() ? std::optional<qint64>(versionValue.toLongLong()) : std::nullopt;
    // With version 3 stored, an event that brings version 3 again is not parsed; tracks without a
    // version are read each time. An event without tracks leaves lists, selection and stored
    // version alone.
    const bool tracksDiffer = hasTracks && !(version && version == tracksVersion_);
    if (hasTracks) tracksVersion_ = version;

    state_.playing = event.value(QStringLiteral("playing")).toBool();
    state_.completed = event.value(QStringLiteral("completed")).toBool();
    state_.buffering = event.value(QStringLiteral("buffering")).toBool();
    state_.position = std::chrono::milliseconds(event.value(QStringLiteral("positionMs")).toLongLong());
    state_.duration = std::chrono::milliseconds(durationMs);
    // state_ holds a whole number while volumeChanged below carries the exact value: 54.6 is
    // stored as 55.
    state_.volume = static_cast<int>(std::lround(event.value(QStringLiteral("volume")).toDouble()));
    width_ = optionalInt(event.value(QStringLiteral("width")));
    height_ = optionalInt(event.value(QStringLiteral("height")));
    if (tracksDiffer) {
        const NativeTracks read = readNativeTracks(tracks.toList(), state_.selectedTracks);
        state_.tracks = read.lists;
        state_.selectedTracks = read.selection;
    }

    // Emitted after the fields are stored, so a slot that reads state() or videoHeight() sees this
    // whole event; these signals go out even when a value has not changed.
    Q_EMIT positionChanged(state_.position);
    Q_EMIT durationChanged(state_.duration);
    Q_EMIT playingChanged(state_.playing);
    Q_EMIT completedChanged(state_.completed);
    Q_EMIT videoWidthChanged(width_);
    Q_EMIT bufferingChanged(state_.buffering);
    Q_EMIT volumeChanged(event.value(QStringLiteral("volume")).toDouble());
    if (tracksDiffer) {
        Q_EMIT tracksChanged(state_.tracks);
        Q_EMIT selectedTracksChanged(state_.selectedTracks);
    }
}

} // namespace tavelin
