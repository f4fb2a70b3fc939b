/*
 * Shapes analytics calls and passes them to the service. Each public coroutine calls one plain
 * send function and never suspends, so the service call has been made by the time the caller gets
 * its task. The send functions run their work through guarded(), which turns an exception into a
 * log entry.
 */
#include "app/kit/telemetry/telemetry_analytics_sink.h"

#include "app/core/errors.h"
#include "app/core/redaction.h"
#include "platform/telemetry/analytics_log_service.h"

namespace tavelin {
namespace {

// Goes by the stored type, not by whether the value converts to a number: the string "42" would
// convert, but stays a text.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Masked before it is cut: a cut first could leave an e-mail address without
// its domain or a token without its last part, which no mask recognises.
QString maskedAndCut(const QString& text)
{
    // A masked text of 130 characters keeps its first 100; a shorter one is unchanged.
    return redactSensitiveText(text).left(TelemetryAnalyticsSink::kMaxValueLength);
}

} // namespace

TelemetryAnalyticsSink::TelemetryAnalyticsSink(std::shared_ptr<AnalyticsLogService> service, std::shared_ptr<AppLogger> logger)
    : service_(std::move(service)), logger_(std::move(logger))
{
}

// Runs the call before it returns, which is why the send functions can pass lambdas that capture
// their arguments by reference.
template <class Call>
void TelemetryAnalyticsSink::guarded(const QString& failurePrefix, Call&& call) const
{
    try {
        call();
    } catch (...) {
        logger_->logError(failurePrefix + describeException(std::current_exception()), QStringLiteral("TelemetryAnalyticsSink"));
    }
}

AnalyticsParams TelemetryAnalyticsSink::cleanParameters(const AnalyticsParams& parameters)
{
    AnalyticsParams out;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        const QVariant& value = it.value();
        // In Qt 6 a QVariant holding a null QString isn't itself null, so such an entry is kept as
        // a text.
        if (!value.isValid() || value.isNull()) {
            continue;
        }
        // QVariant(true) goes out as the text "true", while the integer 1 stays a number.
        if (value.typeId() == QMetaType::Bool) {
            out.insert(it.key(), value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        } else if (isNumber(value)) {
            out.insert(it.key(), value);
        } else {
            // A value that QVariant can't turn into text, such as a map, gives an empty string
            // here and isn't dropped.
            out.insert(it.key(), maskedAndCut(value.toString()));
        }
    }
    return out;
}

// The coroutines only hand over to plain functions: g++ 12 mishandles
// temporaries with destructors inside coroutine bodies.
void TelemetryAnalyticsSink::sendEvent(const QString& name, const AnalyticsParams& parameters) const
{
    // Only the service gets the cut name: of a name of 45 characters it receives the first 40,
    // while a failure is logged with all 45. The parameters are cleaned inside the guarded call,
    // so an exception from the masking is logged too.
    guarded(QStringLiteral("Analytics logEvent(") + name + QStringLiteral(") failed: "),
        [&] { service_->logEvent(name.left(kMaxEventNameLength), cleanParameters(parameters)); });
}

void TelemetryAnalyticsSink::sendScreenView(const QString& screenName) const
{
    guarded(QStringLiteral("Analytics logScreenView(") + screenName + QStringLiteral(") failed: "), [&] { service_->logScreenView(screenName); });
}

void TelemetryAnalyticsSink::sendUserId(const QString& id) const
{
    guarded(QStringLiteral("Analytics setUserId failed: "), [&] { service_->setUserId(id); });
}

void TelemetryAnalyticsSink::sendUserProperty(const QString& name, const QString& value) const
{
    // Only the value is masked and cut; the property's name goes out unchanged.
    guarded(QStringLiteral("Analytics setUserProperty(") + name + QStringLiteral(") failed: "),
        [&] { service_->setUserProperty(name, maskedAndCut(value)); });
}

void TelemetryAnalyticsSink::sendCollectionEnabled(bool enabled) const
{
    guarded(QStringLiteral("Analytics setAnalyticsCollectionEnabled failed: "), [&] { service_->setCollectionEnabled(enabled); });
}

QCoro::Task<> TelemetryAnalyticsSink::logEvent(QString name, AnalyticsParams parameters)
{
    sendEvent(name, parameters);
    co_return;
}

QCoro::Task<> TelemetryAnalyticsSink::logScreenView(QString screenName)
{
    sendScreenView(screenName);
    co_return;
}

QCoro::Task<> TelemetryAnalyticsSink::setUserId(QString id)
{
    sendUserId(id);
    co_return;
}

QCoro::Task<> TelemetryAnalyticsSink::setUserProperty(QString name, QString value)
{
    sendUserProperty(name, value);
    co_return;
}

QCoro::Task<> TelemetryAnalyticsSink::setAnalyticsCollectionEnabled(bool enabled)
{
    sendCollectionEnabled(enabled);
    co_return;
}

} // namespace tavelin
