#pragma once

#include "app/content/records/stream_type.h"
#include "app/core/scheduler.h"
#include "app/core/serial_queue.h"
#include "app/player/engine/playback_state.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

// One position of a movie or an episode (or the row of a live channel) for
// the continue-watching list.
struct ProgressSave {
    std::int64_t positionSeconds = 0;
    QString streamId;
    StreamType streamType = StreamType::movie;
    std::optional<std::int64_t> durationSeconds = std::nullopt;
    std::optional<QString> seriesId = std::nullopt;

    bool operator==(const ProgressSave&) const = default;
};

// Writes one save and returns when it is done; never fails to the caller.
using ProgressWriter = std::function<QCoro::Task<>(ProgressSave)>;

// When the player saves the position of its item, and in which order.
//
// Saving is off from every open until playback is where it should be (a
// resumed item has reached its resume point), so a resumed film never
// overwrites its stored position with the start of the film. Saves go out
// one after another in the order they were asked for: a tick save and a
// pause save that overlap would otherwise finish in either order, and the
// older position could be the one that stays.
class ProgressSaver {
public:
    static constexpr std::chrono::seconds kInterval{20};
    static constexpr std::chrono::seconds kCloseBound{5};

    ProgressSaver(ProgressWriter writer, std::shared_ptr<Scheduler> scheduler);

    // A new item or attempt: saving off, the position counted as saved.
    void reset(Micros lastSaved);
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Saving on from here, counting `position` as saved.
    void enableFrom(Micros position);
    bool isEnabled() const { return enabled_; }
    Micros lastSaved() const { return lastSaved_; }

    // True (and the position counted as saved) when saving is on, the
    // position is not 0 and it moved by a whole second or more either way.
    bool takeIfMoved(Micros position);

    // Queues a save behind every earlier one and returns when it is done.
    QCoro::Task<> write(ProgressSave save);
    // Queues a save and waits for it at most `bound`; true when it was done
    // in time. The queue outlives the saver, so the save still goes out in
    // its turn when the player is gone.
    QCoro::Task<bool> writeWithin(ProgressSave save, Milliseconds bound);

    // The periodic save of a playing item.
    void startTimer(std::function<void()> onTick);
    void stopTimer() { timer_.reset(); }

private:
    ProgressWriter writer_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<SerialQueue> queue_ = std::make_shared<SerialQueue>();
    bool enabled_ = false;
    Micros lastSaved_{0};
    std::unique_ptr<TimerHandle> timer_;
};

} // namespace tavelin
