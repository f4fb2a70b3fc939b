/*
 * Supplies generated catalogue records and two measuring aids, one counting background jobs and
 * one adding up cache writes per box. The generators derive a record from an integer alone, so the
 * same index gives an equal record again, and generated() turns one of them into a list. The
 * observer feeds the per-box sums that the totals then read.
 */
#pragma once

#include "app/catalog/cache/catalog_box.h"
#include "app/content/records/catalog_snapshot.h"
#include "app/core/background_executor.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <memory>

namespace tavelin::testing {

// Runs jobs on the pool like the program's executor and counts them, so a
// test sees which work left the UI thread.
class CountingExecutor final : public BackgroundExecutor {
public:
    QCoro::Task<> run(std::function<void()> job) override
    {
        // Counted when the call is made, before the base class gets the job, so a job still
        // waiting or running is included.
        ++jobs;
        return BackgroundExecutor::run(std::move(job));
    }
    std::atomic<int> jobs{0};
};

// Puts and removals per box, as the cache asked for them.
struct WriteCounter {
    QHash<QString, qsizetype> puts;
    QHash<QString, qsizetype> removals;

    // The returned function keeps a pointer to this counter, which must stay in place while writes
    // are observed. Calling clear() between steps is fine, since it only empties the tables.
    std::function<void(const CatalogBoxWrite&)> observer()
    {
        return [this](const CatalogBoxWrite& write) {
            // Adds the number of entries in the write, not one per write: a put of 3 and a put of
            // 2 give 5.
            if (write.kind == CatalogBoxWrite::Kind::put) puts[write.boxName] += write.count;
            if (write.kind == CatalogBoxWrite::Kind::remove) removals[write.boxName] += write.count;
        };
    }
    qsizetype totalPuts() const
    {
        qsizetype sum = 0;
        for (const qsizetype count : puts) sum += count;
        return sum;
    }
    qsizetype totalRemovals() const
    {
        qsizetype sum = 0;
        for (const qsizetype count : removals) sum += count;
        return sum;
    }
    void clear()
    {
        puts.clear();
        removals.clear();
    }
};

// 40 lower-case hexadecimal digits, as account keys are.
inline QString accountKeyOf(char digit) { return QString(40, QLatin1Char(digit)); }

inline Movie generatedMovie(int i)
{
    Movie movie;
    movie.streamId = QString::number(i);
    movie.name = QStringLiteral("Movie %1").arg(i);
    // Records lie one second apart, so a higher index is a newer movie.
    movie.added = Instant::fromMillisecondsSinceEpoch(1700000000000LL + i * 1000LL);
    movie.categoryId = QString::number(i % 40);
    // Ratings run from 0.0 to 9.9 and then repeat: index 57 gives 5.7, and so does 157.
    movie.rating = (i % 100) / 10.0;
    movie.icon = QStringLiteral("http://img.example/movie/%1.jpg").arg(i);
    movie.cover = movie.icon;
    movie.coverBig = movie.icon;
    movie.containerExtension = QStringLiteral("mkv");
    return movie;
}

inline Series generatedSeries(int i)
{
    Series series;
    series.seriesId = QString::number(i);
    series.name = QStringLiteral("Series %1").arg(i);
    series.added = Instant::fromMillisecondsSinceEpoch(1600000000000LL + i * 1000LL);
    series.categoryId = QString::number(i % 30);
    series.description = QStringLiteral("A plot for series %1 that runs for a line or two, as panels send them.").arg(i);
    series.icon = QStringLiteral("http://img.example/series/%1.jpg").arg(i);
    series.cover = series.icon;
    series.rating = (i % 50) / 5.0;
    series.releaseDate = QStringLiteral("2019-05-17");
    return series;
}

inline LiveStream generatedChannel(int i)
{
    LiveStream channel;
    channel.name = QStringLiteral("Channel %1 HD").arg(i);
    channel.streamId = QString::number(i);
    channel.iconUrl = QStringLiteral("http://img.example/logo/%1.png").arg(i);
    channel.categoryId = QString::number(i % 25);
    channel.channelId = QStringLiteral("channel%1.example").arg(i);
    channel.tvArchive = i % 2;
    channel.tvArchiveDuration = 3;
    return channel;
}

// Ids start at 0 to match the remainders the generators use as category ids. Movies need a count
// of 40 here, series 30 and channels 25.
inline QList<MediaCategory> generatedCategories(int count, const QString& prefix)
{
    QList<MediaCategory> out;
    for (int i = 0; i < count; ++i) out.append({QString::number(i), prefix + QString::number(i)});
    return out;
}

template <class T>
QList<T> generated(int count, T (*make)(int))
{
    QList<T> out;
    out.reserve(count);
    // Starts at 1, unlike the categories: a count of 3 gives records 1, 2 and 3, and a count of 0
    // an empty list.
    for (int i = 1; i <= count; ++i) out.append(make(i));
    return out;
}

} // namespace tavelin::testing
