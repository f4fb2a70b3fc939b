/*
 * Logs through AppLogger and looks at the lines that reach the crash sink. Error lines are
 * redacted and shortened, while critical lines are redacted, kept whole and also recorded as
 * errors. The sink is set for the whole process, not per logger, so a test that replaces it has to
 * put the default back.
 */
#include "app/core/app_logger.h"
#include "tests/support/recording_crash_reporter.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::LogCapture;

// Empty because just its name matters: as a template argument it becomes the tag, without its
// namespace.
class CatalogRepository {};

TEST(AppLoggerTest, LineFormatWithAndWithoutTag)
{
    LogCapture log;
    AppLogger logger;
    logger.logError(QStringLiteral("plain"));
    logger.logError<CatalogRepository>(QStringLiteral("tagged"));
    logger.logIf(QStringLiteral("skipped"), std::nullopt, false);
    logger.logIf(QStringLiteral("kept"), QStringLiteral("Other"));
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("[error] plain"), QStringLiteral("[error] [@CatalogRepository] tagged"),
                               QStringLiteral("[error] [@Other] kept")}));
}

TEST(AppLoggerTest, ErrorTextsAreRedactedThenCutAfter500Characters)
{
    LogCapture log;
    AppLogger logger;
    logger.logError(QString(500, u'a'));
    // The limit counts the message without its "[error] " prefix: 600 characters become the first
    // 500 plus three dots, while exactly 500 stay untouched.
    logger.logError(QString(600, u'b'));
    logger.logError(QStringLiteral("login user=bob"));
    ASSERT_EQ(log.lines().size(), 3);
    EXPECT_EQ(log.lines()[0], QStringLiteral("[error] ") + QString(500, u'a'));
    EXPECT_EQ(log.lines()[1], QStringLiteral("[error] ") + QString(500, u'b') + QStringLiteral("..."));
    EXPECT_EQ(log.lines()[2], QStringLiteral("[error] login user=***"));
}

TEST(AppLoggerTest, CriticalLinesAreWholeAndRecordedAsNonFatal)
{
    LogCapture log;
    AppLogger logger;
    // The password stands behind the 600th character, so the expected line shows both that nothing
    // was cut and that the end was still redacted.
    const QString text = QString(600, u'c') + QStringLiteral(" password=pw");
    logger.logCritical(text, QStringLiteral("Boot"));
    const QString expected = QStringLiteral("[critical] [@Boot] ") + QString(600, u'c') + QStringLiteral(" password=***");
    EXPECT_EQ(log.lines(), QStringList{expected});
    ASSERT_EQ(log.reporter().errors.size(), 1);
    EXPECT_EQ(log.reporter().errors.first().error, expected);
    EXPECT_EQ(log.reporter().errors.first().reason, QStringLiteral("critical"));
    EXPECT_FALSE(log.reporter().errors.first().fatal);
    EXPECT_FALSE(log.reporter().errors.first().stack.isEmpty());
}

TEST(AppLoggerTest, LinesBeforeCrashReportingGoNowhere)
{
    // The default sink is the no-op reporter: logging must simply not fail.
    setCrashSink(nullptr);
    AppLogger().logError(QStringLiteral("early"));
    auto recorder = std::make_shared<testing::RecordingCrashReporter>();
    setCrashSink(recorder);
    // The early line is not held back for a later sink: the recorder ends up with this one alone.
    AppLogger().logError(QStringLiteral("late"));
    EXPECT_EQ(recorder->lines, QStringList{QStringLiteral("[error] late")});
    setCrashSink(nullptr);
}

} // namespace
} // namespace tavelin
