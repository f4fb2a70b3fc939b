#pragma once

#include "app/core/instant.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/player/engine/playback_state.h"

#include <chrono>
#include <functional>
#include <optional>

namespace tavelin {

// Counts the watching of the current item and reports it: a meaningful
// watch after 30 s, a heartbeat per minute, the end of watching with the
// seconds watched, the stalls after the start, and the start latency once
// per open.
class WatchAnalytics {
public:
    static constexpr std::chrono::seconds kTick{5};
    static constexpr int kMeaningfulSeconds = 30;
    static constexpr int kHeartbeatSeconds = 60;

    using Sink = std::function<void(const QString& name, AnalyticsParams parameters)>;
    // The parameters every watch event starts from; none while no stream is set.
    using BaseParams = std::function<std::optional<AnalyticsParams>()>;

    WatchAnalytics(Sink sink, BaseParams base);

    // A new item: every counter back to 0.
    void reset();

    // The 5 s tick; counts only while the item plays without buffering.
    void onTick(bool playing, bool buffering);
    void sendHeartbeat();
    // The item's watching ended (end of media, next open, close, sleep
    // timer). Running it twice sends nothing the second time.
    void finishWatch(Micros duration, Instant now);
    void flushRebuffers(Instant now);
    // A buffering event after the start was confirmed.
    void onBuffering(bool buffering, Instant now);

    // Start latency: the open began; a restart forgets the start so that
    // reconnects report nothing.
    void markOpenStarted(Instant now) { openStartedAt_ = now; }
    void forgetOpenStart() { openStartedAt_.reset(); }
    // At most once per open.
    void reportStartLatency(bool success, Instant now, const QVariant& contentType);

    int watchedSeconds() const { return watchedSeconds_; }
    int rebufferCount() const { return rebufferCount_; }

private:
    void closeStall(Instant now);

    Sink sink_;
    BaseParams base_;
    int watchedSeconds_ = 0;
    int heartbeatSeconds_ = 0;
    bool meaningfulSent_ = false;
    int rebufferCount_ = 0;
    Micros totalStall_{0};
    std::optional<Instant> stallStart_;
    std::optional<Instant> openStartedAt_;
};

} // namespace tavelin
