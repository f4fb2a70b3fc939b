#pragma once

#include "app/core/errors.h"
#include "app/core/insertion_ordered_map.h"
#include "app/player/engine/playback_state.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <variant>

namespace tavelin {

// An engine option: a text, or a list of texts for the engine's list options
// (each entry kept whole, whatever characters it holds).
using EngineOptionValue = std::variant<QString, QStringList>;

struct EngineOption {
    QString name;
    EngineOptionValue value;

    bool operator==(const EngineOption&) const = default;
};

using EngineOptions = QList<EngineOption>;

// What an engine call that the engine refused throws.
class EngineError : public AppError {
public:
    using AppError::AppError;
};

// What engine calls throw when the engine's library could not be loaded.
class EngineUnavailableError : public EngineError {
public:
    using EngineError::EngineError;
};

// The media engine under the player, as the player controller drives it.
// Calls that wait on the engine return tasks and throw EngineError when the
// engine refuses them (also after dispose). Every event is delivered on the
// thread that owns the engine, in the order the engine produced it.
class MediaEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True for the TV flavour's native player, which takes no engine options.
    virtual bool isNative() const = 0;

    // Sets every option at once and returns when all are set.
    virtual QCoro::Task<> setOptions(EngineOptions options) = 0;
    // Stops the current media, if any.
    virtual QCoro::Task<> stop() = 0;
    // Opens a URL, sending the given request headers with every request for it.
    virtual QCoro::Task<> open(QString url, OrderedTextMap requestHeaders) = 0;
    virtual QCoro::Task<> seek(Micros position) = 0;
    virtual QCoro::Task<> setRate(double rate) = 0;
    // Pauses or plays the current media.
    virtual QCoro::Task<> setPaused(bool paused) = 0;
    // 0 to 100.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    // Selects a track of a kind by its id, or "auto" or "no".
    virtual QCoro::Task<> selectTrack(TrackKind kind, QString id) = 0;

    // The engine's current value of a property, or none when it has none.
    virtual std::optional<QVariant> readProperty(const QString& name) const = 0;

    // Releases the engine without waiting; later calls fail and no event
    // follows. Safe to call more than once.
    virtual void dispose() = 0;
    virtual bool isDisposed() const = 0;

Q_SIGNALS:
    void positionChanged(tavelin::Micros position);
    void durationChanged(tavelin::Micros duration);
    void playingChanged(bool playing);
    void completedChanged(bool completed);
    void bufferingChanged(bool buffering);
    void tracksChanged(const tavelin::TrackLists& tracks);
    void selectedTracksChanged(const tavelin::TrackSelection& selection);
    // The width of the picture the engine decoded and shows; none before
    // the first frame of a media and after its end.
    void videoWidthChanged(std::optional<int> width);
    // A failure of the media the latest open started; nothing of a media the
    // caller stopped or replaced.
    void errorOccurred(const QString& text);
    void volumeChanged(double volume);
};

} // namespace tavelin
