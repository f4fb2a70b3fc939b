/*
 * Checks how the size of the artwork folder is measured and written, and how the cache row's
 * controller measures and clears. The size tests work on temporary folders with files of known
 * lengths. The controller tests run load and clear to their end, then compare the recorded
 * subtitles with the expected steps and look at the disk, the catalogue and the final state.
 * Failures are produced with the scripted cache and with a file standing where a folder is
 * expected.
 */
#include "tests/catalog/artwork/artwork_cache_fixture.h"
#include "tests/support/recording_crash_reporter.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::LogCapture;
using testing::runTask;
using testing::ScriptedArtworkCache;
using testing::writeFile;
using ArtworkCacheControllerTest = testing::ArtworkCacheFixture;

TEST(ArtworkCacheSizeTest, FormatsInStepsOf1024WithOneDecimalFromKilobytesOn)
{
    // Each unit starts exactly at its power of 1024: 1023 stays in bytes, and 1536 / 1024 gives
    // 1.5 KB. Gigabytes are the largest unit, so 3 * 1024 GB is written as 3072.0 GB.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048576, "1.0 MB"},
        {5LL * 1024 * 1024 * 1024, "5.0 GB"},
        {3LL * 1024 * 1024 * 1024 * 1024, "3072.0 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatByteSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// The walk counts files in every subfolder, never what a link points at.
TEST(ArtworkCacheSizeTest, CountsNestedFilesButNoLinks)
{
    QTemporaryDir artwork;
    QTemporaryDir elsewhere;
    // The real files add up to 1000 + 23 = 1023 bytes, one short of a kilobyte. Following either
    // link would add 4 MB and be plain to see.
    writeFile(artwork.filePath(QStringLiteral("a.png")), 1000);
    writeFile(artwork.filePath(QStringLiteral("nested/deeper/b.png")), 23);
    writeFile(elsewhere.filePath(QStringLiteral("large.bin")), 4 * 1024 * 1024);
    ASSERT_TRUE(QFile::link(elsewhere.path(), artwork.filePath(QStringLiteral("linked-folder"))));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("large.bin")), artwork.filePath(QStringLiteral("linked-file.bin"))));

    EXPECT_EQ(sumDirectorySize(artwork.path()), 1023);
    EXPECT_EQ(formatByteSize(*runTask(measureArtworkCache(artwork.path()))), QStringLiteral("1023 B"));
    // One more byte makes 1024, which moves the text to the next unit and shows that the folder is
    // measured afresh.
    writeFile(artwork.filePath(QStringLiteral("c.png")), 1);
    EXPECT_EQ(formatByteSize(*runTask(measureArtworkCache(artwork.path()))), QStringLiteral("1.0 KB"));
}

TEST(ArtworkCacheSizeTest, AMissingFolderIsEmptyAndOneThatCannotBeListedHasNoSize)
{
    QTemporaryDir base;
    // A folder that does not exist has the size 0, while one that cannot be read has no size at
    // all; the row shows the two differently.
    EXPECT_EQ(runTask(measureArtworkCache(base.filePath(QStringLiteral("tavelinArtworkCache")))), 0);
    // A file where the folder should be cannot be listed.
    writeFile(base.filePath(QStringLiteral("not-a-folder")), 10);
    EXPECT_EQ(runTask(measureArtworkCache(base.filePath(QStringLiteral("not-a-folder")))), std::nullopt);
}

TEST(ArtworkCacheSizeTest, AFileThatVanishesDuringTheWalkIsSkipped)
{
    QTemporaryDir artwork;
    writeFile(artwork.filePath(QStringLiteral("first.png")), 100);
    writeFile(artwork.filePath(QStringLiteral("second.png")), 100);
    writeFile(artwork.filePath(QStringLiteral("third.png")), 100);
    bool removed = false;
    // The callback runs for a file between its listing and the reading of its length. Removing the
    // first file it is given leaves two of 100 bytes, so the sum is 200 and the walk does not
    // fail.
    const std::optional<qint64> size = sumDirectorySize(artwork.path(), [&](const QString& file) {
        // The file is listed, then gone before its length is asked.
        if (!removed) removed = QFile::remove(file);
    });
    EXPECT_TRUE(removed);
    EXPECT_EQ(size, 200);
}

TEST_F(ArtworkCacheControllerTest, MeasuresThenClearsTheArtworkAndTheSelectedAccountsCatalogue)
{
    // The catalogue has to be cached before clearing, or its absence at the end would prove
    // nothing.
    cacheCatalogue();
    auto controller = makeController(artwork);
    runTask(controller->load());
    EXPECT_EQ(subtitles, QStringList({"settings_cache_calculating", "settings_cache_subtitle 0 B"})) << "no folder yet is nothing stored";

    // 3 * 1024 * 1024 bytes, written into the folder the cache itself names, read as 3.0 MB on the
    // next load.
    writeFile(QDir(artwork->directory()).filePath(QStringLiteral("poster.png")), 3 * 1024 * 1024);
    runTask(controller->load());
    EXPECT_EQ(subtitles.last(), QStringLiteral("settings_cache_subtitle 3.0 MB"));

    // Forgets the steps of the two loads, so the list holds those of the clearing alone.
    subtitles.clear();
    runTask(controller->clear());
    EXPECT_EQ(subtitles, QStringList({"settings_cache_clearing", "settings_cache_cleared"}));
    EXPECT_EQ(controller->state().sizeBytes, 0);
    EXPECT_FALSE(QFileInfo::exists(QDir(artwork->directory()).filePath(QStringLiteral("poster.png"))));
    EXPECT_FALSE(catalogueCached()) << "the next home visit loads from the provider";
}

TEST_F(ArtworkCacheControllerTest, WithoutASelectedAccountOnlyTheArtworkGoes)
{
    cacheCatalogue();
    // The account is removed after its catalogue was cached: the catalogue is still stored, but no
    // selected account leads the clearing to it.
    accounts->accounts.clear();
    auto controller = makeController(artwork);
    runTask(controller->clear());
    EXPECT_EQ(subtitles.last(), QStringLiteral("settings_cache_cleared"));
    EXPECT_TRUE(catalogueCached());
}

// An artwork folder that could not be emptied once left the row spinning
// for good, deaf to taps; a failed measurement read as "0 B".
TEST_F(ArtworkCacheControllerTest, AFailedClearingStopsAndShowsWhatIsLeftAndAFailedMeasurementNoSize)
{
    LogCapture log;
    // The cache can report a failure or throw; the controller has to end in the same state after
    // both.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "the emptying throws" : "the emptying fails");
        QTemporaryDir artworkFolder;
        // 2048 bytes remain after the failed emptying, so the new measurement has to read 2.0 KB.
        writeFile(artworkFolder.filePath(QStringLiteral("poster.png")), 2048);
        auto failing = std::make_shared<ScriptedArtworkCache>(artworkFolder.path());
        failing->fails = !throws;
        failing->throws = throws;
        subtitles.clear();
        auto controller = makeController(failing);
        runTask(controller->clear());
        EXPECT_EQ(subtitles.first(), QStringLiteral("settings_cache_clearing"));
        EXPECT_EQ(subtitles.last(), QStringLiteral("settings_cache_subtitle 2.0 KB")) << "measured again";
        // Neither flag may stay set: the row is no longer busy, and it does not claim to have
        // cleared anything.
        EXPECT_FALSE(controller->state().clearing);
        EXPECT_FALSE(controller->state().cleared);
        // The same controller is used again with the failure switched off. The second call
        // reaching the cache, emptied being 2, shows that the first left nothing blocked.
        failing->fails = false;
        failing->throws = false;
        runTask(controller->clear());
        EXPECT_EQ(failing->emptied, 2) << "a later tap clears";
        EXPECT_EQ(subtitles.last(), QStringLiteral("settings_cache_cleared"));
    }
    // One line for each of the two failed attempts; the successful ones after them add none.
    EXPECT_EQ(log.linesContaining(QStringLiteral("The artwork cache could not be emptied: ")).size(), 2);

    QTemporaryDir base;
    writeFile(base.filePath(QStringLiteral("file-not-folder")), 10);
    subtitles.clear();
    auto unmeasurable = makeController(std::make_shared<ScriptedArtworkCache>(base.filePath(QStringLiteral("file-not-folder"))));
    runTask(unmeasurable->load());
    // The empty text after the calculating step stands for no subtitle, in contrast to "0 B" for
    // an empty folder.
    EXPECT_EQ(subtitles, QStringList({"settings_cache_calculating", ""}));
    EXPECT_EQ(unmeasurable->state().sizeBytes, std::nullopt);
}

} // namespace
} // namespace tavelin
