#pragma once

#include "app/core/result.h"
#include "app/core/scheduler.h"
#include "app/player/engine/media_engine.h"
#include "app/player/native/native_channels.h"

#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

class Completion;

// The TV flavour's native player behind the engine interface: every command
// goes to the native side over the channel of this player's id, once its
// platform view exists. "open" and "stop" start a new generation; commands
// and events of an older one are dropped, so late answers of an earlier
// open do no harm. The desktop build never creates one.
class NativeTvPlayer final : public MediaEngine {
    Q_OBJECT
public:
    static constexpr Milliseconds kSurfaceWait{12000};
    static inline const QString kCancelled = QStringLiteral("Playback cancelled");
    static inline const QString kSurfaceUnavailable = QStringLiteral("native_surface_unavailable");
    static inline const QString kSurfaceTimeout = QStringLiteral("native_surface_timeout");

    // `id` names the channel; by default the current time in microseconds.
    NativeTvPlayer(NativeMessengers messengers, std::shared_ptr<Scheduler> scheduler, QString id = {});
    ~NativeTvPlayer() override;

    const QString& id() const { return id_; }
    const QString& channelName() const { return toNative_.name(); }
    int generation() const { return generation_; }
    bool handOff() const { return handOff_; }
    std::optional<bool> seekable() const { return seekable_; }
    const PlaybackState& state() const { return state_; }
    std::optional<int> videoHeight() const { return height_; }

    // Sends a command once the surface is there (at most kSurfaceWait) and
    // gives success true, or the failure that ended it.
    QCoro::Task<Result<bool>> invoke(QString method, QVariantMap arguments = {});

    // "open" with a start position and the media's preferred language.
    QCoro::Task<Result<bool>> openMedia(QString url, OrderedTextMap headers, Micros start, std::optional<QString> preferredLanguage);
    QCoro::Task<Result<bool>> prepareToExit();
    // How the native view draws: the picture fit's name ("contain" …),
    // subtitle scale and background.
    QCoro::Task<Result<bool>> present(QString fit, double subtitleScale, bool subtitleBackground);

    // The platform view exists: waiting commands go out.
    void markSurfaceReady();
    // An event from the native side (also what the channel's handler runs).
    void handleEvent(const MethodCall& call);

    bool isNative() const override { return true; }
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
    bool isDisposed() const override { return disposed_; }

Q_SIGNALS:
    void handOffChanged(bool handOff);
    void seekableChanged(std::optional<bool> seekable);

private:
    QCoro::Task<bool> waitForSurface();
    void fail(const QString& code, int generation);
    void handleState(const QVariantMap& event);
    // For the engine interface: a refused command throws; one a newer
    // generation cancelled ends quietly.
    static QCoro::Task<> asEngineCall(QCoro::Task<Result<bool>> call);

    QString id_;
    MethodChannel toNative_;
    MethodChannel toApp_;
    std::shared_ptr<Scheduler> scheduler_;
    int generation_ = 0;
    bool disposed_ = false;
    bool surfaceReady_ = false;
    std::vector<std::weak_ptr<Completion>> surfaceWaiters_;
    bool handOff_ = false;
    std::optional<bool> seekable_;
    std::optional<qint64> tracksVersion_;
    PlaybackState state_;
    std::optional<int> width_;
    std::optional<int> height_;
};

} // namespace tavelin
