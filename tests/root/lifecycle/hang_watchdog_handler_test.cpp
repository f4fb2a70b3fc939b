/*
 * Checks how calls from the hang watchdog channel turn into a reply and a crash report. A table
 * drives the handler function directly with a reporter that keeps order, then a second test sends
 * the same two calls through a messenger with the handler installed. A ping gets true and reports
 * nothing; a hang with an integer duration sets a custom key and then records an error. Anything
 * else still succeeds with an empty value and leaves no trace in the reporter.
 */
#include "app/root/lifecycle/hang_watchdog_handler.h"
#include "platform/embedding/hang_watchdog_channel.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::RecordingCrashReporter;
using testing::waitUntil;

// Writes down keys and errors in one sequence, to see which came first.
class SequenceReporter final : public CrashReporter {
public:
    void log(const QString&) override {}
    void setCustomKey(const QString& key, const QVariant& value) override { steps.append(key + u'=' + value.toString()); }
    // The fatal mark is added only for fatal errors. The expected texts in the table lack it, so a
    // hang reported as fatal would fail the comparison.
    void recordError(const QString& error, const QString&, const QString& reason, bool fatal) override
    {
        steps.append(QStringLiteral("error: %1 / %2%3").arg(error, reason, fatal ? QStringLiteral(" / fatal") : QString()));
    }
    void setCollectionEnabled(bool) override {}
    void setUserIdentifier(const QString&) override {}
    QStringList steps;
};

TEST(HangWatchdogHandlerTest, PingIsAnsweredAtOnceAndAHangWithAnIntegerDurationBecomesAReport)
{
    const QString hang = kHangWatchdogHangDetected;
    const struct {
        const char* name;
        QString method;
        QVariant arguments;
        // An empty variant here means success without a value, which differs from the true that a
        // ping gets.
        QVariant reply;
        QStringList steps;
    } cases[] = {
        {"ping", kHangWatchdogPing, {}, true, {}},
        {"a hang", hang, QVariantMap{{kHangWatchdogDurationKey, 6100}}, {},
            {QStringLiteral("main_thread_hang_ms=6100"), QStringLiteral("error: Main thread hang, ~6100ms / iOS/macOS main-thread hang watchdog")}},
        {"a long hang", hang, QVariantMap{{kHangWatchdogDurationKey, qint64(9'000'000'000)}}, {},
            {QStringLiteral("main_thread_hang_ms=9000000000"),
                QStringLiteral("error: Main thread hang, ~9000000000ms / iOS/macOS main-thread hang watchdog")}},
        {"no arguments", hang, {}, {}, {}},
        {"arguments that are no map", hang, QVariantList{6100}, {}, {}},
        {"no duration", hang, QVariantMap{{QStringLiteral("ms"), 6100}}, {}, {}},
        {"a null duration", hang, QVariantMap{{kHangWatchdogDurationKey, QVariant()}}, {}, {}},
        {"a real duration", hang, QVariantMap{{kHangWatchdogDurationKey, 6100.0}}, {}, {}},
        {"a text duration", hang, QVariantMap{{kHangWatchdogDurationKey, QStringLiteral("6100")}}, {}, {}},
        {"another method", QStringLiteral("restart"), QVariantMap{{kHangWatchdogDurationKey, 6100}}, {}, {}},
    };
    // Each row has its own reporter, so steps holds just what that call wrote. The long hang of
    // 9000000000 ms is beyond 32 bits (2147483647 at most) and must come out uncut, while 6100.0
    // and the text 6100 are refused although both could be converted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceReporter reporter;
        const MethodResult result = handleHangWatchdogCall(reporter, MethodCall{c.method, c.arguments});
        EXPECT_TRUE(result.isSuccess());
        EXPECT_EQ(result.value(), c.reply);
        EXPECT_EQ(reporter.steps, c.steps);
    }
}

TEST(HangWatchdogHandlerTest, TheInstalledHandlerAnswersOnTheChannelAndRecordsWithItsStack)
{
    auto reporter = std::make_shared<RecordingCrashReporter>();
    MethodMessenger messenger;
    QObject uiThread;
    registerHangWatchdogHandler(reporter, messenger, &uiThread);

    QObject host;
    std::optional<MethodResult> pong;
    messenger.send(kHangWatchdogChannel, MethodCall{kHangWatchdogPing, {}}, &host, [&](const MethodResult& r) { pong = r; });
    messenger.send(kHangWatchdogChannel, MethodCall{kHangWatchdogHangDetected, QVariantMap{{kHangWatchdogDurationKey, 6100}}});
    // Waits for both outcomes together, since neither the reply nor the report is assumed to be
    // there when send returns. Stopping here on a timeout also protects the reads of pong and of
    // the first error below.
    ASSERT_TRUE(waitUntil([&] { return pong && !reporter->errors.isEmpty(); }));
    EXPECT_EQ(pong->value(), QVariant(true));
    EXPECT_EQ(reporter->customKeys.value(QStringLiteral("main_thread_hang_ms")).toLongLong(), 6100);
    EXPECT_FALSE(reporter->errors.first().fatal);
    EXPECT_FALSE(reporter->errors.first().stack.isEmpty());
}

} // namespace
} // namespace tavelin
