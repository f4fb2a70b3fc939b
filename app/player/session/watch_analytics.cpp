/*
 * Collects watch time and stalls for one item and turns them into events for the sink. Ticks feed
 * two counters, one for the whole watch and one since the last heartbeat, while buffering events
 * open and close stalls. finishWatch sends what is left of both and zeroes the counters. Start
 * latency runs separately and does not need the base parameters.
 */
#include "app/player/session/watch_analytics.h"

namespace tavelin {

WatchAnalytics::WatchAnalytics(Sink sink, BaseParams base) : sink_(std::move(sink)), base_(std::move(base)) {}

// openStartedAt_ is not touched, so a reset after markOpenStarted does not lose the latency
// measurement.
void WatchAnalytics::reset()
{
    watchedSeconds_ = 0;
    heartbeatSeconds_ = 0;
    meaningfulSent_ = false;
    rebufferCount_ = 0;
    totalStall_ = Micros(0);
    stallStart_.reset();
}

void WatchAnalytics::onTick(bool playing, bool buffering)
{
    if (!playing || buffering) return;
    const std::optional<AnalyticsParams> base = base_();
    // Without base parameters the tick is not counted at all.
    if (!base) return;
    watchedSeconds_ += static_cast<int>(kTick.count());
    heartbeatSeconds_ += static_cast<int>(kTick.count());
    if (!meaningfulSent_ && watchedSeconds_ >= kMeaningfulSeconds) {
        meaningfulSent_ = true;
        sink_(QStringLiteral("watch_meaningful"), *base);
    }
    // Twelve counted ticks of 5 s reach the 60 s.
    if (heartbeatSeconds_ >= kHeartbeatSeconds) sendHeartbeat();
}

void WatchAnalytics::sendHeartbeat()
{
    if (heartbeatSeconds_ <= 0) return;
    std::optional<AnalyticsParams> parameters = base_();
    // The seconds stay counted here, so a later call can still report them.
    if (!parameters) return;
    parameters->insert(QStringLiteral("elapsed_sec"), heartbeatSeconds_);
    sink_(QStringLiteral("watch_heartbeat"), *parameters);
    heartbeatSeconds_ = 0;
}

void WatchAnalytics::finishWatch(Micros duration, Instant now)
{
    const std::optional<AnalyticsParams> base = base_();
    if (!base) return;
    // Sends the remainder first: after 75 s watched, 60 went out on a tick and 15 go now, before
    // watch_complete reports 75.
    sendHeartbeat();
    if (watchedSeconds_ > 0) {
        AnalyticsParams parameters = *base;
        parameters.insert(QStringLiteral("watched_sec"), watchedSeconds_);
        parameters.insert(QStringLiteral("duration_sec"), QVariant::fromValue<qint64>(std::chrono::duration_cast<std::chrono::seconds>(duration).count()));
        sink_(QStringLiteral("watch_complete"), parameters);
    }
    flushRebuffers(now);
    watchedSeconds_ = 0;
    meaningfulSent_ = false;
}

void WatchAnalytics::closeStall(Instant now)
{
    if (!stallStart_) return;
    ++rebufferCount_;
    totalStall_ += Micros(now.microsecondsSince(*stallStart_));
    stallStart_.reset();
}

void WatchAnalytics::flushRebuffers(Instant now)
{
    // A stall still running ends here and is counted: stalls of 1.2 s and 0.8 s give count 2 and
    // total_stall_ms 2000.
    closeStall(now);
    if (rebufferCount_ <= 0) return;
    std::optional<AnalyticsParams> parameters = base_();
    if (parameters) {
        parameters->insert(QStringLiteral("count"), rebufferCount_);
        parameters->insert(QStringLiteral("total_stall_ms"),
            QVariant::fromValue<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(totalStall_).count()));
        sink_(QStringLiteral("player_rebuffer"), *parameters);
    }
    // Cleared even when no event could be sent, unlike the heartbeat seconds.
    rebufferCount_ = 0;
    totalStall_ = Micros(0);
}

void WatchAnalytics::onBuffering(bool buffering, Instant now)
{
    if (!buffering) {
        closeStall(now);
    } else if (!stallStart_) {
        // Set only when no stall is open, so repeated buffering events do not shorten the measured
        // stall.
        stallStart_ = now;
    }
}

void WatchAnalytics::reportStartLatency(bool success, Instant now, const QVariant& contentType)
{
    if (!openStartedAt_) return;
    const std::int64_t micros = now.microsecondsSince(*openStartedAt_);
    // Forgetting the start is what limits the report to one per open, whether it succeeded or
    // failed.
    openStartedAt_.reset();
    AnalyticsParams parameters;
    parameters.insert(QStringLiteral("content_type"), contentType);
    parameters.insert(QStringLiteral("latency_ms"), QVariant::fromValue<qint64>(micros / 1000));
    parameters.insert(QStringLiteral("success"), success);
    sink_(QStringLiteral("playback_start_latency"), parameters);
}

} // namespace tavelin
