#pragma once

#include "app/player/engine/media_engine.h"

namespace tavelin {

// The engine of a player whose media library could not be loaded: it
// refuses every call with EngineUnavailableError and the reason, so the
// player shows why nothing plays instead of the program stopping.
class UnavailableEngine final : public MediaEngine {
    Q_OBJECT
public:
    explicit UnavailableEngine(QString reason, QObject* parent = nullptr);

    bool isNative() const override { return false; }
    QCoro::Task<> setOptions(EngineOptions options) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> open(QString url, OrderedTextMap requestHeaders) override;
    QCoro::Task<> seek(Micros position) override;
    QCoro::Task<> setRate(double rate) override;
    QCoro::Task<> setPaused(bool paused) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> selectTrack(TrackKind kind, QString id) override;
    std::optional<QVariant> readProperty(const QString&) const override { return std::nullopt; }
    void dispose() override { disposed_ = true; }
    bool isDisposed() const override { return disposed_; }

private:
    QCoro::Task<> refuse();

    QString reason_;
    bool disposed_ = false;
};

} // namespace tavelin
