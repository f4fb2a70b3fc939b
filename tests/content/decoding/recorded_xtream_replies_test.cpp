/*
 * Decodes catalog replies stored on disk and converts their rows to the app's own records, so that
 * odd panel data shows up as a lost row or an empty field. The path is readRecorded, then
 * decodeWithDiagnostics with the decoder for that reply, then fromXtream on the row. entryCount
 * gives the expected size from a separate parse. The folder is found through an environment
 * variable, and without it the tests are skipped.
 */
#include "app/content/records/live_stream.h"
#include "app/content/records/media_category.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"
#include "app/content/records/xtream_catalog_records.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// The recorded replies of real panels, read where they lie.
QString recordedDir()
{
    const QByteArray shared = qgetenv("TAVELIN_SHARED_DIR");
    return shared.isEmpty() ? QString() : QDir(QString::fromLocal8Bit(shared)).filePath(QStringLiteral("testdata/xtream"));
}

QByteArray readRecorded(const QString& panel, const QString& file)
{
    QFile in(QDir(recordedDir()).filePath(panel + u'/' + file));
    // A file that can't be opened gives the same empty result as a file with no content.
    if (!in.open(QIODevice::ReadOnly)) return {};
    return in.readAll();
}

// How many entries the reply holds, counted by the JSON library alone.
std::size_t entryCount(const QByteArray& body)
{
    const json::value root = parseJson(body);
    // Lists and maps both count: [x, y] and {"5": x, "6": y} each give 2. A root that is not an
    // array is taken to be an object.
    return root.is_array() ? root.as_array().size() : root.as_object().size();
}

class RecordedRepliesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The empty check has to stay: QDir reads an empty path as the current directory, which
        // exists, so exists() alone would let the tests run with no replies. A skip in SetUp keeps
        // the test body from running.
        if (recordedDir().isEmpty() || !QDir(recordedDir()).exists()) {
            GTEST_SKIP() << "recorded panel replies not found (TAVELIN_SHARED_DIR/testdata/xtream)";
        }
    }
    QString panel() const { return QString::fromLatin1(GetParam()); }
};

TEST_P(RecordedRepliesTest, EveryEntryBecomesARecord)
{
    for (const char* file : {"get_live_categories.json", "get_vod_categories.json", "get_series_categories.json"}) {
        // Adds the file name to failures inside the loop, since the three category replies share
        // the same checks.
        SCOPED_TRACE(file);
        const QByteArray body = readRecorded(panel(), QString::fromLatin1(file));
        ASSERT_FALSE(body.isEmpty());
        const auto result = decodeWithDiagnostics(decodeXtreamCategories, body);
        // Equal sizes show that decoding dropped no entry. The list's signed size is cast so that
        // both sides are std::size_t.
        ASSERT_EQ(static_cast<std::size_t>(result.value().size()), entryCount(body));
        for (const XtreamCategory& row : result.value()) {
            const MediaCategory category = MediaCategory::fromXtream(row);
            EXPECT_NE(category.id, QStringLiteral("0"));
            EXPECT_FALSE(category.name.isEmpty());
        }
    }

    const QByteArray live = readRecorded(panel(), QStringLiteral("get_live_streams.json"));
    const auto channels = decodeWithDiagnostics(decodeXtreamLiveStreams, live);
    ASSERT_EQ(static_cast<std::size_t>(channels.value().size()), entryCount(live));
    for (const XtreamLiveStream& row : channels.value()) {
        EXPECT_TRUE(LiveStream::fromXtream(row).streamId.has_value());
    }

    const QByteArray vod = readRecorded(panel(), QStringLiteral("get_vod_streams.json"));
    const auto movies = decodeWithDiagnostics(decodeXtreamVodStreams, vod);
    ASSERT_EQ(static_cast<std::size_t>(movies.value().size()), entryCount(vod));
    for (const XtreamVodStream& row : movies.value()) {
        const Movie movie = Movie::fromXtream(row);
        EXPECT_NE(movie.streamId, QStringLiteral("0"));
        EXPECT_FALSE(movie.name.isEmpty());
        // Zero is the epoch itself, so a time left at zero fails here.
        EXPECT_GT(movie.added.millisecondsSinceEpoch(), 0);
    }

    const QByteArray seriesBody = readRecorded(panel(), QStringLiteral("get_series.json"));
    const auto series = decodeWithDiagnostics(decodeXtreamSeries, seriesBody);
    ASSERT_EQ(static_cast<std::size_t>(series.value().size()), entryCount(seriesBody));
    for (const XtreamSeries& row : series.value()) {
        EXPECT_NE(Series::fromXtream(row).seriesId, QStringLiteral("0"));
    }
}

// Each value is the test parameter and also the folder name under recordedDir, so a new panel
// needs all six reply files in its folder.
INSTANTIATE_TEST_SUITE_P(Panels, RecordedRepliesTest, ::testing::Values("tnt", "hellraiser"));

TEST(RecordedRepliesSpotCheck, KnownRowsOfOnePanel)
{
    // A plain TEST has no fixture, so the skip in SetUp does not reach it and is repeated here.
    if (recordedDir().isEmpty() || !QDir(recordedDir()).exists()) {
        GTEST_SKIP() << "recorded panel replies not found (TAVELIN_SHARED_DIR/testdata/xtream)";
    }
    const auto movies = decodeWithDiagnostics(decodeXtreamVodStreams, readRecorded(QStringLiteral("tnt"), QStringLiteral("get_vod_streams.json")));
    // first() needs a list with at least one row, so the test has to stop here when there is none.
    ASSERT_FALSE(movies.value().isEmpty());
    const Movie first = Movie::fromXtream(movies.value().first());
    EXPECT_EQ(first.streamId, QStringLiteral("18253"));
    EXPECT_EQ(first.name, QStringLiteral("100 Greatest Stand-ups Of All Time"));
    EXPECT_EQ(first.categoryId, QStringLiteral("108"));
    EXPECT_EQ(first.rating, 6.8);
    // The count is in milliseconds: 1519215426 seconds after the epoch, times 1000.
    EXPECT_EQ(first.added, Instant::fromMillisecondsSinceEpoch(1519215426000));
    EXPECT_EQ(first.icon, QStringLiteral("https://i.imgur.com/6Vr7kcP.jpg"));
    EXPECT_EQ(first.containerExtension, QStringLiteral("mp4"));

    const auto series = decodeWithDiagnostics(decodeXtreamSeries, readRecorded(QStringLiteral("tnt"), QStringLiteral("get_series.json")));
    ASSERT_FALSE(series.value().isEmpty());
    const Series ash = Series::fromXtream(series.value().first());
    EXPECT_EQ(ash.seriesId, QStringLiteral("2"));
    EXPECT_EQ(ash.name, QStringLiteral("Ash Vs Evil Dead"));
    EXPECT_EQ(ash.categoryId, QStringLiteral("113"));
    EXPECT_TRUE(ash.description.contains(QStringLiteral(u"who\u2019s spent")));
    EXPECT_EQ(ash.added, Instant::fromMillisecondsSinceEpoch(1530853152000));
}

} // namespace
} // namespace tavelin
