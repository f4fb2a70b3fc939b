/*
 * Checks how SRT text becomes subtitle cues sorted by start: what a lenient reader accepts or
 * drops, where reading stops in a very long file, and when the work moves to a worker.
 * parseSrtText returns the cues directly, while parseSrt returns a task that has to be run to its
 * end before its cues can be compared. The limit and threshold tests compute their expectations
 * from kSrtCueLimit and kSrtBackgroundThreshold.
 */
#include "app/player/subtitles/srt_parser.h"
#include "tests/support/run_task.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::runTask;

SubtitleCue cue(Micros start, Micros end, const char* text)
{
    return SubtitleCue{start, end, QString::fromUtf8(text)};
}

// n cues of one second each, a second apart, numbered from 1.
QString numberedCues(int count)
{
    QString text;
    for (int n = 1; n <= count; ++n) {
        // Starts are even, so the end second, at % 60 + 1, reaches 59 at most and the end can
        // share the start's hours and minutes. Cue 31 has at = 62 and runs from 00:01:02,000 to
        // 00:01:03,000.
        const int at = n * 2;
        text += QStringLiteral("%1\n%2:%3:%4,000 --> %2:%3:%5,000\nLine %1\n\n")
                    .arg(n)
                    .arg(at / 3600, 2, 10, QChar(u'0'))
                    .arg((at / 60) % 60, 2, 10, QChar(u'0'))
                    .arg(at % 60, 2, 10, QChar(u'0'))
                    .arg(at % 60 + 1, 2, 10, QChar(u'0'));
    }
    return text;
}

TEST(SrtParserTest, ReadsTheCuesOfLenientFiles)
{
    const QString plain = QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\nHello\nthere\n\n2\n00:00:03,000 --> 00:00:04,000\nBye\n");
    const SubtitleCues plainCues{cue(1s, 2500ms, "Hello\nthere"), cue(3s, 4s, "Bye")};
    QString withBomAndCrLf = plain;
    withBomAndCrLf.replace(u'\n', QStringLiteral("\r\n"));
    withBomAndCrLf.prepend(QChar(0xFEFF));
    QString oldMacLineEnds = plain;
    oldMacLineEnds.replace(u'\n', u'\r');

    struct Case {
        const char* name;
        QString text;
        SubtitleCues expected;
    };
    // In the row with short fractions the first cue runs from 1,5 (1500 ms) back to 1.050 (1050
    // ms), so only the second is left. A number is dropped as a counter when a timing line follows
    // it, like the 2 before Second, but is otherwise text, like 42. A blank line ends a cue, so
    // Lost belongs to none.
    const QList<Case> cases{
        {"plain", plain, plainCues},
        {"byte-order mark and CRLF", withBomAndCrLf, plainCues},
        {"CR line ends", oldMacLineEnds, plainCues},
        {"short fractions and dots",
            QStringLiteral("1\n00:00:01,5 --> 00:00:01.050\nx\n\n2\n00:00:01.050 --> 00:00:02.1\nShort\n"),
            {cue(1050ms, 2100ms, "Short")}},
        {"one-digit hours and text around the stamps", QStringLiteral("cue 0:00:05,000-->0:00:06,000 X:10%\nText\n"),
            {cue(5s, 6s, "Text")}},
        {"no blank line between cues", QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nFirst\n2\n00:00:03,000 --> 00:00:04,000\nSecond\n"),
            {cue(1s, 2s, "First"), cue(3s, 4s, "Second")}},
        {"a number alone is kept as text", QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n42\n\n"), {cue(1s, 2s, "42")}},
        {"tags and override codes",
            QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n<i></i>\n\n2\n00:00:03,000 --> 00:00:04,000\n<i>word</i>\n"
                           "{\\an8}Top <font color=\"#fff\">line</font>\n"),
            {cue(3s, 4s, "word\nTop line")}},
        {"empty and backward cues skipped",
            QStringLiteral("1\n00:00:05,000 --> 00:00:05,000\nSame\n\n2\n00:00:07,000 --> 00:00:06,000\nBack\n\n"
                           "3\n00:00:08,000 --> 00:00:09,000\n\nLost\n"),
            {}},
        {"malformed timing lines skipped",
            QStringLiteral("1\n00:00:01 --> 00:00:02\nNo millis\n\n2\n00:0:03,000 --> 00:00:04,000\nOne-digit minutes\n\n"
                           "3\n00:00:05,000 -> 00:00:06,000\nShort arrow\n\n4\n00:00:07,000 --> 00:00:08,000\nGood\n"),
            {cue(7s, 8s, "Good")}},
        {"out of order comes back sorted",
            QStringLiteral("2\n00:01:00,000 --> 00:01:01,000\nLater\n\n1\n00:00:10,000 --> 00:00:11,000\nEarlier\n"),
            {cue(10s, 11s, "Earlier"), cue(60s, 61s, "Later")}},
        {"Latin-1 letters", QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n\u00C7a va tr\u00E8s bien\u00A0\n"),
            {cue(1s, 2s, "\u00C7a va tr\u00E8s bien")}},
        {"no timing line at all", QStringLiteral("Just some text\nand more\n"), {}},
        {"empty", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseSrtText(c.text), c.expected);
    }
}

TEST(SrtParserTest, StopsAtTheFirstCuePastTheLimit)
{
    // The file lists its cues newest first, so "the first 20,001 in file
    // order" and "the earliest 20,001" differ.
    QStringList blocks = numberedCues(25'000).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    std::reverse(blocks.begin(), blocks.end());
    const SubtitleCues cues = parseSrtText(blocks.join(QStringLiteral("\n\n")));
    ASSERT_EQ(cues.size(), kSrtCueLimit + 1);
    EXPECT_EQ(cues.first().text, QStringLiteral("Line %1").arg(25'000 - kSrtCueLimit));
    EXPECT_EQ(cues.last().text, QStringLiteral("Line 25000"));
    EXPECT_TRUE(std::is_sorted(cues.begin(), cues.end(), [](const SubtitleCue& a, const SubtitleCue& b) { return a.start < b.start; }));
}

TEST(SrtParserTest, LongTextsAreParsedOnAWorker)
{
    const QString head = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHello\n\n");
    struct Case {
        qsizetype length;
        bool onWorker;
    };
    for (const Case& c : {Case{kSrtBackgroundThreshold, false}, Case{kSrtBackgroundThreshold + 1, true}}) {
        SCOPED_TRACE(c.length);
        // Trailing spaces reach the wanted length without adding a cue or changing Hello, so both
        // lengths expect the same result.
        const QString text = head + QString(c.length - head.size(), u' ');
        ASSERT_EQ(text.size(), c.length);
        auto parsing = parseSrt(text);
        // An inline parse hands back a finished task; a worker's finishes
        // only once the event loop has run.
        EXPECT_EQ(parsing.isReady(), !c.onWorker);
        // The task is moved away here, so isReady() has to be asked before. The extra parentheses
        // keep the macro from splitting its arguments at the commas inside the braces.
        EXPECT_EQ(runTask(std::move(parsing)), (SubtitleCues{cue(1s, 2s, "Hello")}));
    }
}

// The fraction is a decimal part, not a count of milliseconds: "5" becomes 500 and "05" becomes
// 050. Read as plain numbers, both would give 1005 ms.
TEST(SrtParserTest, TimestampsPadTheFractionOnTheRight)
{
    EXPECT_EQ(srtTime(u"0", u"00", u"01", u"5"), 1500ms);
    EXPECT_EQ(srtTime(u"00", u"00", u"01", u"05"), 1050ms);
    EXPECT_EQ(srtTime(u"01", u"02", u"03", u"004"), 1h + 2min + 3s + 4ms);
    EXPECT_EQ(srtTime(u"99", u"59", u"59", u"999"), 99h + 59min + 59s + 999ms);
}

} // namespace
} // namespace tavelin
