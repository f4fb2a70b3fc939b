/*
 * Applies each event that arrives while collection is on to the usage profile kept on the device.
 * logEvent() queues an update() that reads the stored profile, works out the next one and writes
 * it back. The queue keeps these read-and-write pairs apart, so no update overwrites the result of
 * another.
 */
#include "app/kit/telemetry/local_analytics_sink.h"

#include "app/core/errors.h"
#include "app/kit/telemetry/analytics_profile_store.h"

namespace tavelin {

LocalAnalyticsSink::LocalAnalyticsSink(std::shared_ptr<AnalyticsProfileStore> store, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<Clock> clock)
    : store_(std::move(store)), logger_(std::move(logger)), clock_(std::move(clock))
{
}

QCoro::Task<> LocalAnalyticsSink::setAnalyticsCollectionEnabled(bool enabled)
{
    enabled_ = enabled;
    co_return;
}

QCoro::Task<> LocalAnalyticsSink::logEvent(QString name, AnalyticsParams parameters)
{
    // The switch is read as the event arrives, so an update already queued still runs after
    // collection is turned off.
    if (!enabled_) {
        co_return;
    }
    // A named job: g++ 12 releases temporaries of a co_await expression twice.
    std::function<QCoro::Task<>()> job = [this, name, parameters] { return update(name, parameters); };
    co_await queue_.run(std::move(job));
}

QCoro::Task<> LocalAnalyticsSink::update(QString name, AnalyticsParams parameters)
{
    try {
        const std::optional<AnalyticsProfile> stored = co_await store_->read();
        if (!stored) {
            co_return;
        }
        const std::optional<AnalyticsProfile> next = applyAnalyticsEvent(*stored, name, parameters, clock_->now());
        // No next profile means no write: the stored one stays as it is.
        if (!next) {
            co_return;
        }
        co_await store_->write(*next);
    } catch (...) {
        logger_->logError(QStringLiteral("Local analytics write failed: ") + describeException(std::current_exception()),
            QStringLiteral("LocalAnalyticsSink"));
    }
}

} // namespace tavelin
