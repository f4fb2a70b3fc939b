/*
 * Passes analytics calls on to a list of sinks. Each public coroutine has a plain helper that
 * collects one task per sink through callAll, then awaits them together with whenAll. The enabled_
 * flag is looked at once, as a call begins, so a call already past it still completes when
 * collection is switched off.
 */
#include "app/kit/telemetry/composite_analytics.h"

#include "app/core/when_all.h"

namespace tavelin {

// The sink calls are made in plain functions and awaited from a named
// vector: g++ 12 loses track of coroutine parameters captured by lambdas.
template <class Call>
std::vector<QCoro::Task<>> CompositeAnalytics::callAll(Call call) const
{
    std::vector<QCoro::Task<>> calls;
    calls.reserve(sinks_.size());
    for (const auto& sink : sinks_) {
        // Nothing is awaited in this loop, so a slow sink does not delay the call to the next one.
        calls.push_back(call(*sink));
    }
    return calls;
}

CompositeAnalytics::CompositeAnalytics(std::vector<std::shared_ptr<AnalyticsService>> sinks, bool enabled)
    : sinks_(std::move(sinks)), enabled_(enabled)
{
}

std::vector<QCoro::Task<>> CompositeAnalytics::eventCalls(const QString& name, const AnalyticsParams& parameters) const
{
    // Capturing by reference holds because callAll has finished with the lambda before the
    // caller's arguments go away.
    return callAll([&](AnalyticsService& sink) { return sink.logEvent(name, parameters); });
}

std::vector<QCoro::Task<>> CompositeAnalytics::screenViewCalls(const QString& screenName) const
{
    return callAll([&](AnalyticsService& sink) { return sink.logScreenView(screenName); });
}

std::vector<QCoro::Task<>> CompositeAnalytics::userIdCalls(const QString& id) const
{
    return callAll([&](AnalyticsService& sink) { return sink.setUserId(id); });
}

std::vector<QCoro::Task<>> CompositeAnalytics::userPropertyCalls(const QString& name, const QString& value) const
{
    return callAll([&](AnalyticsService& sink) { return sink.setUserProperty(name, value); });
}

std::vector<QCoro::Task<>> CompositeAnalytics::collectionCalls(bool enabled) const
{
    return callAll([&](AnalyticsService& sink) { return sink.setAnalyticsCollectionEnabled(enabled); });
}

QCoro::Task<> CompositeAnalytics::logEvent(QString name, AnalyticsParams parameters)
{
    if (!enabled_) co_return;
    auto calls = eventCalls(name, parameters);
    co_await whenAll(std::move(calls));
}

QCoro::Task<> CompositeAnalytics::logScreenView(QString screenName)
{
    if (!enabled_) co_return;
    auto calls = screenViewCalls(screenName);
    co_await whenAll(std::move(calls));
}

QCoro::Task<> CompositeAnalytics::setUserId(QString id)
{
    // Not gated by enabled_, so an id sent while collection is off is already with the sinks when
    // it is switched on later; the session announces the id only once.
    auto calls = userIdCalls(id);
    co_await whenAll(std::move(calls));
}

QCoro::Task<> CompositeAnalytics::setUserProperty(QString name, QString value)
{
    if (!enabled_) co_return;
    auto calls = userPropertyCalls(name, value);
    co_await whenAll(std::move(calls));
}

QCoro::Task<> CompositeAnalytics::setAnalyticsCollectionEnabled(bool enabled)
{
    // Changed before the first await, so events logged while the sinks are still switching already
    // follow the new choice.
    enabled_ = enabled;
    auto calls = collectionCalls(enabled);
    co_await whenAll(std::move(calls));
}

} // namespace tavelin
