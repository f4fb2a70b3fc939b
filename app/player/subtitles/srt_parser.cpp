#include "app/player/subtitles/srt_parser.h"

#include "app/core/background_work.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavelin {
namespace {

// ASCII digits only: a timestamp written in other digits is no timestamp.
const QString kTimingPattern = QStringLiteral(
    "([0-9]{1,2}):([0-9]{2}):([0-9]{2})[,.]([0-9]{1,3})\\s*-->\\s*([0-9]{1,2}):([0-9]{2}):([0-9]{2})[,.]([0-9]{1,3})");
const QString kTagPattern = QStringLiteral("<[^>]*>|\\{\\\\[^}]*\\}");

// Each parse compiles its own expressions, so that a worker and the UI
// thread never share one.
struct SrtPatterns {
    QRegularExpression timing{kTimingPattern};
    QRegularExpression tag{kTagPattern};

    QRegularExpressionMatch timingIn(const QString& line) const
    {
        // Most lines are text: the arrow check spares them the expression.
        if (!line.contains(QLatin1String("-->"))) return {};
        return timing.match(line);
    }
};

bool isCueNumber(const QString& line)
{
    bool ok = false;
    (void)line.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

Micros srtTime(QStringView hours, QStringView minutes, QStringView seconds, QStringView fraction)
{
    QString millis = fraction.left(3).toString();
    while (millis.size() < 3) millis.append(u'0');
    const qint64 value = hours.toLongLong() * 3'600'000'000LL + minutes.toLongLong() * 60'000'000LL + seconds.toLongLong() * 1'000'000LL
        + millis.toLongLong() * 1'000LL;
    return Micros(value);
}

SubtitleCues parseSrtText(QString text)
{
    const SrtPatterns patterns;
    const qsizetype bom = text.indexOf(QChar(0xFEFF));
    if (bom >= 0) text.remove(bom, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    const QStringList lines = text.split(u'\n');

    SubtitleCues cues;
    qsizetype i = 0;
    while (i < lines.size()) {
        const QRegularExpressionMatch timing = patterns.timingIn(lines[i]);
        ++i;
        if (!timing.hasMatch()) continue;

        QStringList kept;
        bool nextIsTiming = false;
        while (i < lines.size()) {
            const QString& line = lines[i];
            if (line.trimmed().isEmpty()) break;
            if (patterns.timingIn(line).hasMatch()) {
                nextIsTiming = true;
                break;
            }
            kept.append(line);
            ++i;
        }
        // In a file without blank lines between cues, the next cue's number
        // sits right above its timing line.
        if (kept.size() >= 2 && nextIsTiming && isCueNumber(kept.last())) kept.removeLast();

        const Micros start = srtTime(timing.capturedView(1), timing.capturedView(2), timing.capturedView(3), timing.capturedView(4));
        const Micros end = srtTime(timing.capturedView(5), timing.capturedView(6), timing.capturedView(7), timing.capturedView(8));
        QStringList textLines;
        for (QString line : std::as_const(kept)) {
            line.remove(patterns.tag);
            line = line.trimmed();
            if (!line.isEmpty()) textLines.append(line);
        }
        if (textLines.isEmpty() || start >= end) continue;
        cues.append(SubtitleCue{start, end, textLines.join(u'\n')});
        if (cues.size() > kSrtCueLimit) break;
    }
    std::stable_sort(cues.begin(), cues.end(), [](const SubtitleCue& a, const SubtitleCue& b) { return a.start < b.start; });
    return cues;
}

QCoro::Task<SubtitleCues> parseSrt(QString text)
{
    if (text.size() <= kSrtBackgroundThreshold) co_return parseSrtText(std::move(text));
    // The worker's task is held in a variable: g++ 12 mishandles a
    // temporary task (and the lambda it owns) inside a co_await expression.
    auto parsing = runInBackground([text = std::move(text)]() { return parseSrtText(text); });
    co_return co_await parsing;
}

} // namespace tavelin
