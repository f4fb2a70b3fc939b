/*
 * Sends Qt messages, std::terminate and uncaught asynchronous errors to one crash reporter,
 * redacting their text on the way. setUpCrashReporting gathers the telemetry state, the consent
 * and the id, then installCrashReporting fills the shared Handlers state and hooks the three
 * sources. Qt messages are classified first, and QML warnings also pass a limiter. Handlers that
 * were there before are kept and still called, and a per-thread flag stops a report from setting
 * off another.
 */
#include "app/kit/telemetry/crash_reporting.h"

#include "app/core/application_thread.h"
#include "app/core/detached_task.h"
#include "app/core/redaction.h"
#include "app/core/retried_network_error.h"
#include "app/core/service_locator.h"
#include "app/core/when_all.h"
#include "app/kit/telemetry/analytics_consent.h"
#include "app/kit/telemetry/analytics_identity_store.h"
#include "platform/backend/backend_errors.h"
#include "platform/telemetry/telemetry_runtime.h"

#include <QSet>

#include <exception>
#include <optional>

namespace tavelin {
namespace {

const QString kFrameworkErrorReason = QStringLiteral("framework error");
const QString kFrameworkWarningReason = QStringLiteral("framework warning");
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

// QML warnings come in bursts (one binding failing in every delegate of a
// list): at most this many are reported per minute, each distinct text once
// per run, and the ones left out are counted in the next report.
constexpr int kMaxWarningReportsPerWindow = 10;
constexpr std::int64_t kWarningWindowMicros = 60LL * 1000 * 1000;
// Bounds the memory that the set of reported texts can take in a long run.
constexpr qsizetype kMaxRememberedWarnings = 1000;

struct WarningLimiter {
    std::optional<Instant> windowStart;
    int reportedInWindow = 0;
    int leftOut = 0;
    QSet<QString> reported;

    // True when the warning is to be reported; `leftOutBefore` tells how many
    // were left out since the last report.
    bool admit(const QString& text, const Instant& now, int& leftOutBefore)
    {
        // Tested before the window, so a repeat neither opens a window nor uses up one of its
        // places.
        if (reported.contains(text)) {
            ++leftOut;
            return false;
        }
        // The window is fixed, not sliding: it opens with the first new text after the last one
        // ran out. With a window opened at 0 s, ten reports at 59 s and ten more at 61 s are all
        // admitted.
        if (!windowStart || now.microsecondsSince(*windowStart) >= kWarningWindowMicros) {
            windowStart = now;
            reportedInWindow = 0;
        }
        // A text turned away here is not remembered, so it can still be reported in a later
        // window.
        if (reportedInWindow >= kMaxWarningReportsPerWindow) {
            ++leftOut;
            return false;
        }
        ++reportedInWindow;
        // The set is emptied as a whole, after which a text reported earlier can be reported once
        // more.
        if (reported.size() >= kMaxRememberedWarnings) reported.clear();
        reported.insert(text);
        // Hands the count over and starts again: after three repeats, the next new text gets 3 and
        // the one after it 0. When admit returns false the caller's variable is left alone.
        leftOutBefore = leftOut;
        leftOut = 0;
        return true;
    }
};

// The state the hooks share, since plain function pointers cannot carry any. The previous handlers
// are kept both for passing calls on and for putting them back.
struct Handlers {
    std::shared_ptr<CrashReporter> reporter;
    std::shared_ptr<Clock> clock = systemClock();
    WarningLimiter warnings;
    QtMessageHandler previousMessageHandler = nullptr;
    std::terminate_handler previousTerminate = nullptr;
    bool installed = false;
};

Handlers& handlers()
{
    static Handlers state;
    return state;
}

// Per thread, so one thread busy reporting does not silence the messages of another.
thread_local bool inHandler = false;

bool isQmlSource(const QMessageLogContext& context)
{
    // Qt leaves the file null where message context is compiled out, as in release builds by
    // default, hence the fallback.
    const QString file = QString::fromUtf8(context.file ? context.file : "");
    const QString category = QString::fromUtf8(context.category ? context.category : "");
    return file.startsWith(QStringLiteral("qrc:")) || file.startsWith(QStringLiteral("file:")) || file.endsWith(QStringLiteral(".qml"))
        || category == QStringLiteral("qml") || category == QStringLiteral("js");
}

enum class MessageKind { ignored, warning, error };

// Errors Qt reports for what it builds, lays out or paints: every critical or
// fatal message is a fatal error; a warning that the QML engine raises for a
// component is a non-fatal one.
MessageKind classify(QtMsgType type, const QMessageLogContext& context)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) return MessageKind::error;
    if (type == QtWarningMsg && isQmlSource(context)) return MessageKind::warning;
    return MessageKind::ignored;
}

void recordFrameworkError(const QString& text)
{
    const auto reporter = handlers().reporter;
    if (!reporter) return;
    // Marked fatal for critical messages too, although the program runs on after those.
    reporter->recordError(redactSensitiveText(text), currentStackTrace(), kFrameworkErrorReason, true);
}

void recordFrameworkWarning(const QString& text)
{
    Handlers& state = handlers();
    if (!state.reporter) return;
    int leftOut = 0;
    if (!state.warnings.admit(text, state.clock->now(), leftOut)) return;
    QString message = redactSensitiveText(text);
    if (leftOut > 0) {
        message += QStringLiteral(" [") + QString::number(leftOut) + QStringLiteral(" earlier warnings not reported]");
    }
    // The QML location is in the text; a C++ stack would only show the engine.
    state.reporter->recordError(message, QStringLiteral("(QML warning)"), kFrameworkWarningReason, false);
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Comes before the filtering, so ordinary log output also gets the messages that are ignored
    // here or raised during a report.
    if (const QtMessageHandler previous = handlers().previousMessageHandler) {
        previous(type, context, message);
    }
    const MessageKind kind = classify(type, context);
    // A message raised while this thread is reporting stops here; otherwise a reporter that logs
    // would call itself without end.
    if (inHandler || kind == MessageKind::ignored) {
        return;
    }
    inHandler = true;
    QString text = message;
    if (context.file && context.line > 0) {
        text += QStringLiteral(" (") + QString::fromUtf8(context.file) + u':' + QString::number(context.line) + u')';
    }
    // Works on copies of the kind and the text alone, because the context's pointers need not
    // outlive this handler.
    const auto record = [kind](const QString& line) { kind == MessageKind::warning ? recordFrameworkWarning(line) : recordFrameworkError(line); };
    // The reporter lives on the UI thread.
    onApplicationThread([record, text] { record(text); });
    inHandler = false;
}

void terminateHandler()
{
    const auto& state = handlers();
    // A terminate in the middle of a report is not reported again, as that could fail the same
    // way. The flag is not cleared afterwards, since the process is ending.
    if (state.reporter && !inHandler) {
        inHandler = true;
        const std::exception_ptr current = std::current_exception();
        // There is no exception when terminate was called directly or, for example, by destroying
        // a std::thread that is still joinable.
        const QString text = current ? describeException(redactErrorForReport(current)) : QStringLiteral("terminate called without an active exception");
        state.reporter->recordError(text, currentStackTrace(), kTerminateReason, true);
    }
    if (state.previousTerminate) {
        state.previousTerminate();
    }
    // A terminate handler must not return, so this ends the process if the previous one is absent
    // or comes back.
    std::abort();
}

// Rethrowing is the way to match the type held by an exception_ptr. The pointer must not be null,
// which std::rethrow_exception requires.
bool isRetriedNetworkError(const std::exception_ptr& error)
{
    try {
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
    // Values are sent as text, so a build number of 42 arrives as "42".
    guardCrashCall([&] { service_->setCustomKey(key, value.toString()); });
}

void TelemetryCrashReporter::recordError(const QString& error, const QString& stack, const QString& reason, bool fatal)
{
    // The substitute stack is taken inside the guard, so a failure to take it is dropped as well.
    // The text goes on as given; the handlers above redact theirs before calling.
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
    // With nothing to redact the original exception is kept, type included. The replacement
    // carries only text, so any test by type has to come before this call, as in the asynchronous
    // handler below.
    if (redacted == text) {
        return error;
    }
    return std::make_exception_ptr(RedactedError(redacted));
}

std::shared_ptr<CrashReporter> installCrashReporting(
    bool consent, std::shared_ptr<AppLogger> logger, const QString& anonymousId, std::shared_ptr<Clock> clock)
{
    const auto services = telemetryServices();
    // Without telemetry no hook is installed and the process keeps the handlers it had.
    if (!services) {
        return std::make_shared<NoopCrashReporter>();
    }
    auto reporter = std::make_shared<TelemetryCrashReporter>(services->crash, std::move(logger));
    // The consent is applied before the hooks can reach the reporter, so no report precedes the
    // choice.
    reporter->setCollectionEnabled(consent);
    if (!anonymousId.isEmpty()) {
        reporter->setUserIdentifier(anonymousId);
    }

    Handlers& state = handlers();
    state.reporter = reporter;
    state.clock = std::move(clock);
    // A second call swaps the reporter and clock but must not hook again: messageHandler would be
    // stored as its own predecessor and recurse endlessly.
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
        // Looked up at each error and not captured, so a reporter installed later is the one used.
        if (const auto current = handlers().reporter) {
            current->recordError(describeException(redactErrorForReport(error)), stack, kAsyncErrorReason, true);
        }
    });
    return reporter;
}

void uninstallCrashReportingForTesting()
{
    Handlers& state = handlers();
    // The previous handlers are put back before the state is reset, because the reset forgets
    // them. It also clears the limiter's memory.
    if (state.installed) {
        qInstallMessageHandler(state.previousMessageHandler);
        std::set_terminate(state.previousTerminate);
    }
    setUncaughtAsyncErrorHandler(nullptr);
    state = Handlers{};
}

QCoro::Task<std::shared_ptr<CrashReporter>> setUpCrashReporting()
{
    ServiceLocator& locator = ServiceLocator::instance();
    const auto identity = locator.get<AnalyticsIdentityStore>();
    const auto logger = locator.get<AppLogger>();
    auto available = []() -> QCoro::Task<bool> { co_return ensureTelemetry(); };
    // Nothing is installed until all three answers are in.
    const auto [ready, consent, anonymousId] = co_await whenAll(available(), readAnalyticsConsent(), identity->getOrCreate());
    (void)ready; // installCrashReporting reads the same availability
    auto reporter = installCrashReporting(consent, logger, anonymousId);
    setCrashSink(reporter);
    // Done for the no-op reporter too, so a lookup of CrashReporter finds one even without
    // telemetry.
    locator.registerSingleton<CrashReporter>(reporter);
    co_return reporter;
}

} // namespace tavelin
