/*
 * Signals from both controllers and a one-shot timer end in evaluate, which finds the cue at the
 * estimated position, emits cueChanged if index or text differs, and arms the timer for the next
 * boundary. The estimate is an anchor plus the stopwatch's time since; onPlayback moves the anchor
 * when a report strays too far from it. A change of either controller goes through attach, which
 * resets connections and clock first.
 */
#include "app/player/subtitles/subtitle_overlay_model.h"

#include "app/player/engine/player_controller.h"

#include <algorithm>
#include <cmath>

namespace tavelin {
namespace {

// Open cues are looked for among this many of the latest that started.
constexpr qsizetype kLookBack = 4;

// The last cue whose start is at or before t; -1 when none.
qsizetype lastStartedAt(const SubtitleCues& cues, Micros t)
{
    // The binary search relies on cues sorted by start. Starts of 1 s, 3 s and 3 s give index 2
    // for t = 3 s, and -1 for t = 0.
    const auto after = std::upper_bound(cues.begin(), cues.end(), t, [](Micros value, const SubtitleCue& cue) { return value < cue.start; });
    return static_cast<qsizetype>(after - cues.begin()) - 1;
}

} // namespace

qsizetype findCueIndex(const SubtitleCues& cues, Micros position, Micros offset)
{
    const Micros t = position - offset;
    const qsizetype last = lastStartedAt(cues, t);
    // Walking backwards lets the latest start win when cues overlap.
    for (qsizetype i = last; i >= 0 && i > last - kLookBack; --i) {
        if (cues[i].end > t) return i;
    }
    return -1;
}

// Works in cue time and adds the offset back at the end. With cues of 1–5 s and 3–4 s, position
// 3.5 s and no offset, the result is 4 s: the inner cue ends and the outer one shows again.
std::optional<Micros> nextCueBoundary(const SubtitleCues& cues, Micros position, Micros offset)
{
    const Micros t = position - offset;
    const qsizetype last = lastStartedAt(cues, t);
    std::optional<Micros> candidate;
    if (last + 1 < cues.size()) candidate = cues[last + 1].start;
    for (qsizetype i = last; i >= 0 && i > last - kLookBack; --i) {
        if (cues[i].end > t && (!candidate || cues[i].end < *candidate)) candidate = cues[i].end;
    }
    if (!candidate) return std::nullopt;
    return offset + *candidate;
}

double subtitleFontSize(double scale, bool compact, double width, double height)
{
    // 1280 × 720 is 0.444 of the full area, whose root is 0.667, so 44 px becomes about 29 px at
    // scale 1.
    const double area = std::clamp(width * height / 2'073'600.0, 0.0, 1.0);
    return 44.0 * scale * (compact ? 1.5 : 1.0) * std::sqrt(area);
}

SubtitleOverlayModel::SubtitleOverlayModel(QObject* parent) : QObject(parent) {}

SubtitleOverlayModel::~SubtitleOverlayModel()
{
    pending_.reset();
    for (const auto& connection : connections_) disconnect(connection);
}

QObject* SubtitleOverlayModel::player() const { return player_; }
QObject* SubtitleOverlayModel::subtitles() const { return subtitles_; }

void SubtitleOverlayModel::setPlayer(QObject* player)
{
    auto* controller = qobject_cast<PlayerController*>(player);
    if (controller == player_) return;
    player_ = controller;
    attach();
    Q_EMIT playerChanged();
}

void SubtitleOverlayModel::setSubtitles(QObject* subtitles)
{
    auto* controller = qobject_cast<SubtitleController*>(subtitles);
    if (controller == subtitles_) return;
    subtitles_ = controller;
    attach();
    Q_EMIT subtitlesChanged();
}

void SubtitleOverlayModel::attach()
{
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    pending_.reset();
    lastReport_.reset();
    running_ = false;
    anchor_ = Micros(0);
    if (player_) {
        scheduler_ = player_->dependencies().scheduler;
        stopwatch_ = std::make_unique<Stopwatch>(player_->dependencies().clock);
        connections_.append(connect(player_, &StateHolderBase::stateChanged, this, &SubtitleOverlayModel::onPlayback));
        // The signal tells only of later changes, so the player's present state is read here.
        onPlayback();
    }
    if (subtitles_) connections_.append(connect(subtitles_, &StateHolderBase::stateChanged, this, &SubtitleOverlayModel::evaluate));
    evaluate();
}

Micros SubtitleOverlayModel::estimate() const
{
    if (!running_ || !stopwatch_) return anchor_;
    return anchor_ + Micros(stopwatch_->elapsedMicroseconds());
}

void SubtitleOverlayModel::onPlayback()
{
    if (!player_) return;
    const PlaybackState& playback = player_->state();
    const auto report = std::make_tuple(playback.position, playback.playing, playback.buffering);
    // Handling an unchanged report again could pull the estimate back to an old position when some
    // other field of the state changed.
    if (lastReport_ == report) return;
    lastReport_ = report;

    const bool running = playback.playing && !playback.buffering;
    // Must be taken before running_ changes, as estimate reads it. With the estimate at 10.25 s, a
    // report of 10.1 s leads by 150 ms and leaves the clock alone; one of 10.4 s gives -150 ms and
    // moves the anchor.
    const Micros lead = estimate() - playback.position;
    // A report a little behind the stopwatch is the engine's lag, not a jump.
    const bool smooth = running && running_ && lead >= Micros(0) && lead <= kSmoothing;
    if (!smooth) {
        anchor_ = playback.position;
        stopwatch_->restart();
    }
    running_ = running;
    evaluate();
}

void SubtitleOverlayModel::evaluate()
{
    const SubtitleState* state = subtitles_ ? &subtitles_->state() : nullptr;
    const bool external = state && hasExternalSubtitle(*state);
    const Micros at = estimate();
    const qsizetype index = external ? findCueIndex(state->cues, at, state->offset) : -1;
    // Another subtitle may show a cue at the same index.
    const QString shown = index >= 0 ? state->cues[index].text : QString();
    if (index != index_ || shown != text_) {
        index_ = index;
        text_ = shown;
        Q_EMIT cueChanged();
    }
    pending_.reset();
    // While paused or buffering the estimate stands still, so no boundary comes nearer; onPlayback
    // arms the timer again on resuming.
    if (!external || !running_ || !scheduler_) return;
    const auto boundary = nextCueBoundary(state->cues, at, state->offset);
    if (!boundary) return;
    // The cast drops fractions of a millisecond, so one is added to wake past the boundary: 1.5 ms
    // left waits 2 ms.
    const auto wait = std::chrono::duration_cast<Milliseconds>(std::max(Micros(0), *boundary - at)) + Milliseconds(1);
    pending_ = scheduler_->singleShot(wait, [this] { evaluate(); });
}

} // namespace tavelin
