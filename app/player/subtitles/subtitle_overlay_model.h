#pragma once

#include "app/core/scheduler.h"
#include "app/core/stopwatch.h"
#include "app/player/subtitles/subtitle_controller.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavelin {

class PlayerController;

// The cue shown at a position: among the last four cues that started at or
// before position - offset, the latest one still open; -1 when none is.
qsizetype findCueIndex(const SubtitleCues& cues, Micros position, Micros offset);
// The next position (on the player's clock) at which the shown cue changes:
// the next cue's start or the earliest end of the open cues before it.
std::optional<Micros> nextCueBoundary(const SubtitleCues& cues, Micros position, Micros offset);
// The text size over a video area of at most width × height: 44 px at full
// HD and above, shrinking with the square root of a smaller area.
double subtitleFontSize(double scale, bool compact, double width, double height);

// What the subtitle overlay shows: the cue of the online subtitle at the
// playback position. Between the engine's position reports it runs its own
// stopwatch from the last report, and a timer wakes it at the next cue
// boundary, so a cue appears and goes on time rather than at the next report.
class SubtitleOverlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(QObject* subtitles READ subtitles WRITE setSubtitles NOTIFY subtitlesChanged)
    Q_PROPERTY(QString text READ text NOTIFY cueChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY cueChanged)
public:
    // The engine's report may trail the stopwatch by this much without
    // moving it.
    static constexpr Micros kSmoothing = std::chrono::milliseconds(300);

    explicit SubtitleOverlayModel(QObject* parent = nullptr);
    ~SubtitleOverlayModel() override;

    QObject* player() const;
    void setPlayer(QObject* player);
    QObject* subtitles() const;
    void setSubtitles(QObject* subtitles);

    qsizetype currentIndex() const { return index_; }
    const QString& text() const { return text_; }
    bool showing() const { return index_ >= 0; }
    // Where the overlay believes playback is.
    Micros estimate() const;
    bool hasPendingTimer() const { return pending_ != nullptr; }

    Q_INVOKABLE static double fontSize(double scale, bool compact, double width, double height)
    {
        return subtitleFontSize(scale, compact, width, height);
    }

Q_SIGNALS:
    void playerChanged();
    void subtitlesChanged();
    void cueChanged();

private:
    void attach();
    void onPlayback();
    void evaluate();

    QPointer<PlayerController> player_;
    QPointer<SubtitleController> subtitles_;
    QList<QMetaObject::Connection> connections_;
    std::shared_ptr<Scheduler> scheduler_;
    std::unique_ptr<Stopwatch> stopwatch_;
    std::unique_ptr<TimerHandle> pending_;
    Micros anchor_{0};
    bool running_ = false;
    // The last report handled: position, playing, buffering.
    std::optional<std::tuple<Micros, bool, bool>> lastReport_;
    qsizetype index_ = -1;
    QString text_;
};

} // namespace tavelin
