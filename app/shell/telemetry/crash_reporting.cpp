/*
 * Sends errors from three process-wide hooks to one crash reporter: Qt's message handler, the
 * terminate handler and the handler for uncaught asynchronous errors. setUpCrashReporting()
 * gathers consent and the anonymous id, then installCrashReporting() creates the reporter and sets
 * the hooks. The hooks share one Handlers object, which holds the current reporter and the
 * handlers that were there before, so these still get their turn. Error texts pass through
 * redaction in the hooks, before they reach the reporter.
 */
#include "app/shell/telemetry/crash_reporting.h"

#include "app/core/detached_task.h"
#include "app/core/redaction.h"
#include "app/core/retried_network_error.h"
#include "app/core/service_locator.h"
#include "app/core/when_all.h"
#include "app/shell/telemetry/analytics_consent.h"
#include "app/shell/telemetry/analytics_identity_store.h"
#include "platform/backend/backend_errors.h"
#include "platform/telemetry/telemetry_runtime.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

namespace tavelin {
namespace {

const QString kFrameworkErrorReason = QStringLiteral("framework error");
const QString kAsyncErrorReason = QStringLiteral("uncaught asynchronous error");
const QString kTerminateReason = QStringLiteral("terminate");

// The crash client must never take the program down or recurse into the
// logger: a failure of a crash call is dropped here on purpose, since
// reporting it would go back through the same failing client.
template <class Call>
void guardCrashCall(Call&& call) noexcept
{
    try {
        call();
    } catch (...) {
    }
}

// The earlier handlers are kept for two uses: the hooks call them on, and uninstalling puts them
// back. They are meaningful only while installed is true.
struct Handlers {
    std::shared_ptr<CrashReporter> reporter;
    QtMessageHandler previousMessageHandler = nullptr;
    std::terminate_handler previousTerminate = nullptr;
    bool installed = false;
};

Handlers& handlers()
{
    static Handlers state;
    return state;
}

// One flag per thread: a message or terminate raised while this thread is reporting is not
// reported again, which would recurse, while other threads can still report.
thread_local bool inHandler = false;

bool isQmlSource(const QMessageLogContext& context)
{
    // Qt may leave file and category null, for instance when message context is compiled out; both
    // then count as empty.
    const QString file = QString::fromUtf8(context.file ? context.file : "");
    const QString category = QString::fromUtf8(context.category ? context.category : "");
    return file.startsWith(QStringLiteral("qrc:")) || file.startsWith(QStringLiteral("file:")) || file.endsWith(QStringLiteral(".qml"))
        || category == QStringLiteral("qml") || category == QStringLiteral("js");
}

// Errors Qt reports for what it builds, lays out or paints: every critical or
// fatal message, and the warnings that the QML engine raises for a component.
bool isFrameworkError(QtMsgType type, const QMessageLogContext& context)
{
    return type == QtCriticalMsg || type == QtFatalMsg || (type == QtWarningMsg && isQmlSource(context));
}

void recordFrameworkError(const QString& text)
{
    // The local copy keeps the reporter alive during the call. It can be null when a queued report
    // arrives after uninstalling.
    const auto reporter = handlers().reporter;
    if (!reporter) return;
    const QString redacted = redactSensitiveText(text);
    reporter->recordError(redacted, currentStackTrace(), kFrameworkErrorReason, true);
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The earlier handler sees each message first, reported or not, so normal log output is
    // unchanged.
    if (const QtMessageHandler previous = handlers().previousMessageHandler) {
        previous(type, context, message);
    }
    if (inHandler || !isFrameworkError(type, context)) {
        return;
    }
    inHandler = true;
    QString text = message;
    if (context.file && context.line > 0) {
        text += QStringLiteral(" (") + QString::fromUtf8(context.file) + u':' + QString::number(context.line) + u')';
    }
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue on, so the report is made
    // directly.
    if (!app || QThread::currentThread() == app->thread()) {
        recordFrameworkError(text);
    } else {
        // The reporter lives on the UI thread.
        QMetaObject::invokeMethod(app, [text] { recordFrameworkError(text); }, Qt::QueuedConnection);
    }
    inHandler = false;
}

void terminateHandler()
{
    const auto& state = handlers();
    if (state.reporter && !inHandler) {
        inHandler = true;
        const std::exception_ptr current = std::current_exception();
        // There is no current exception when terminate was called for another reason, such as
        // destroying a thread that is still joinable.
        const QString text = current ? describeException(redactErrorForReport(current)) : QStringLiteral("terminate called without an active exception");
        state.reporter->recordError(text, currentStackTrace(), kTerminateReason, true);
    }
    if (state.previousTerminate) {
        // This call usually does not return. The abort below covers a missing earlier handler and
        // one that does return, since a terminate handler must not.
        state.previousTerminate();
    }
    std::abort();
}

bool isRetriedNetworkError(const std::exception_ptr& error)
{
    try {
        // Rethrowing is how the type behind an exception pointer can be tested. The pointer must
        // not be null.
        std::rethrow_exception(error);
    } catch (const RetriedNetworkError&) {
        return true;
    } catch (const AuthRetryableFetchError&) {
        // The session refresh tries again on its own.
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

TelemetryCrashReporter::TelemetryCrashReporter(std::shared_ptr<CrashReportService> service, std::shared_ptr<AppLogger> logger)
    : service_(std::move(service)), logger_(std::move(logger))
{
}

void TelemetryCrashReporter::log(const QString& line)
{
    guardCrashCall([&] { service_->log(line); });
}

void TelemetryCrashReporter::setCustomKey(const QString& key, const QVariant& value)
{
    // Values go on as text, so the number 140 arrives as "140".
    guardCrashCall([&] { service_->setCustomKey(key, value.toString()); });
}

void TelemetryCrashReporter::recordError(const QString& error, const QString& stack, const QString& reason, bool fatal)
{
    // When the caller has no stack, the one of this call is used, which shows where the error was
    // recorded rather than where it arose.
    guardCrashCall([&] { service_->recordError({error, stack.isEmpty() ? currentStackTrace() : stack, reason, fatal}); });
}

void TelemetryCrashReporter::setCollectionEnabled(bool enabled)
{
    guardCrashCall([&] { service_->setCollectionEnabled(enabled); });
}

void TelemetryCrashReporter::setUserIdentifier(const QString& id)
{
    guardCrashCall([&] { service_->setUserId(id); });
}

std::exception_ptr redactErrorForReport(std::exception_ptr error)
{
    const QString text = describeException(error);
    const QString redacted = redactSensitiveText(text);
    // Text that redaction leaves alone keeps the original exception and its type. Otherwise the
    // type is lost and a RedactedError carries the redacted text.
    if (redacted == text) {
        return error;
    }
    return std::make_exception_ptr(RedactedError(redacted));
}

std::shared_ptr<CrashReporter> installCrashReporting(bool consent, std::shared_ptr<AppLogger> logger, const QString& anonymousId)
{
    const auto services = telemetryServices();
    // Without telemetry the caller still gets a usable reporter, and this call sets no hooks.
    if (!services) {
        return std::make_shared<NoopCrashReporter>();
    }
    auto reporter = std::make_shared<TelemetryCrashReporter>(services->crash, std::move(logger));
    // Consent is applied before the hooks can reach this reporter, so no error from them is
    // recorded ahead of the user's choice.
    reporter->setCollectionEnabled(consent);
    if (!anonymousId.isEmpty()) {
        reporter->setUserIdentifier(anonymousId);
    }

    Handlers& state = handlers();
    state.reporter = reporter;
    // A repeated call replaces the reporter only. Installing the hooks again would store
    // messageHandler as its own predecessor, and each message would then recurse without end.
    if (!state.installed) {
        state.previousMessageHandler = qInstallMessageHandler(messageHandler);
        state.previousTerminate = std::set_terminate(terminateHandler);
        state.installed = true;
    }
    setUncaughtAsyncErrorHandler([](std::exception_ptr error, const QString& stack) {
        // A failure that its owner retries is not a crash.
        if (isRetriedNetworkError(error)) {
            return;
        }
        // Looked up when the error occurs, so a reporter installed later is used and none is
        // needed after uninstalling.
        if (const auto current = handlers().reporter) {
            current->recordError(describeException(redactErrorForReport(error)), stack, kAsyncErrorReason, true);
        }
    });
    return reporter;
}

void uninstallCrashReportingForTesting()
{
    Handlers& state = handlers();
    if (state.installed) {
        qInstallMessageHandler(state.previousMessageHandler);
        std::set_terminate(state.previousTerminate);
    }
    setUncaughtAsyncErrorHandler(nullptr);
    // Clearing the installed flag lets the next installation record the earlier handlers anew.
    state = Handlers{};
}

QCoro::Task<std::shared_ptr<CrashReporter>> setUpCrashReporting()
{
    ServiceLocator& locator = ServiceLocator::instance();
    const auto identity = locator.get<AnalyticsIdentityStore>();
    const auto logger = locator.get<AppLogger>();
    // Wraps the plain call in a task so that it can be awaited together with the two reads.
    auto available = []() -> QCoro::Task<bool> { co_return ensureTelemetry(); };
    const auto [ready, consent, anonymousId] = co_await whenAll(available(), readAnalyticsConsent(), identity->getOrCreate());
    (void)ready; // installCrashReporting reads the same availability
    // Has to follow the wait above, because it asks telemetryServices() for what ensureTelemetry()
    // prepares.
    auto reporter = installCrashReporting(consent, logger, anonymousId);
    setCrashSink(reporter);
    // The locator hands out the same object as the crash sink, including the no-op reporter when
    // telemetry is not available.
    locator.registerSingleton<CrashReporter>(reporter);
    co_return reporter;
}

} // namespace tavelin
