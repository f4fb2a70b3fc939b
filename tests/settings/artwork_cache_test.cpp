/*
 * Covers the artwork cache from the byte count on disk up to the settings row that offers to clear
 * it. The first tests check size formatting and the folder walk on real temporary files. The
 * controller tests then record the subtitle of each state change, so whole sequences such as
 * calculating, then a size can be compared. A scripted cache can hold, fail or throw while
 * emptying, which the real disk cache does not do on demand. The last test puts a confirmation
 * dialog in front of the controller.
 */
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/settings/artwork_cache_controller.h"
#include "app/settings/artwork_cache_size.h"
#include "app/settings/cache_settings_tile_model.h"
#include "app/shell/pages/dialog_service.h"
#include "app/sources/accounts/account_use_cases.h"
#include "platform/imagecache/disk_artwork_cache.h"
#include "tests/browse/browse_fixtures.h"
#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/catalog/loading/repository_fixture.h"
#include "tests/support/recording_crash_reporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::CallGate;
using testing::LogCapture;
using testing::runTask;
using testing::ScriptedAccounts;

// Returns nothing because ASSERT_TRUE needs a void function. A failed open ends only this helper,
// and the caller goes on.
void writeFile(const QString& path, qint64 bytes)
{
    // Opening a file for writing does not create its folders, so a path such as
    // nested/deeper/b.png needs them made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

TEST(ArtworkCacheSizeTest, FormatsInStepsOf1024WithOneDecimalFromKilobytesOn)
{
    // The unit changes exactly at 1024, so 1023 is still bytes, and 1536 / 1024 gives 1.5 KB.
    // Gigabytes are the largest unit: 3 * 1024 of them stay 3072.0 GB.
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
    writeFile(artwork.filePath(QStringLiteral("a.png")), 1000);
    writeFile(artwork.filePath(QStringLiteral("nested/deeper/b.png")), 23);
    writeFile(elsewhere.filePath(QStringLiteral("large.bin")), 4 * 1024 * 1024);
    // A linked folder and a linked file both lead to the 4 MB file. Following either would push
    // the sum far over the expected 1000 + 23 = 1023.
    ASSERT_TRUE(QFile::link(elsewhere.path(), artwork.filePath(QStringLiteral("linked-folder"))));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("large.bin")), artwork.filePath(QStringLiteral("linked-file.bin"))));

    EXPECT_EQ(sumDirectorySize(artwork.path()), 1023);
    EXPECT_EQ(formatByteSize(*runTask(measureArtworkCache(artwork.path()))), QStringLiteral("1023 B"));
    // One more byte makes 1024 and crosses into kilobytes, which also shows that each measurement
    // walks the folder afresh.
    writeFile(artwork.filePath(QStringLiteral("c.png")), 1);
    EXPECT_EQ(formatByteSize(*runTask(measureArtworkCache(artwork.path()))), QStringLiteral("1.0 KB"));
}

TEST(ArtworkCacheSizeTest, AMissingFolderIsEmptyAndOneThatCannotBeListedHasNoSize)
{
    QTemporaryDir base;
    // A missing folder measures as 0, because nothing has been stored yet. The case below has no
    // value instead, so the two can be told apart.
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
    // The callback gets each file between its listing and the reading of its length. It removes
    // only the first one it sees. All three files have 100 bytes, so the sum is 200 whichever of
    // them the directory order puts first.
    const std::optional<qint64> size = sumDirectorySize(artwork.path(), [&](const QString& file) {
        // The file is listed, then gone before its length is asked.
        if (!removed) removed = QFile::remove(file);
    });
    EXPECT_TRUE(removed);
    EXPECT_EQ(size, 200);
}

// An artwork cache whose emptying a test holds and can make fail.
class ScriptedArtworkCache final : public ArtworkImageCache {
public:
    explicit ScriptedArtworkCache(QString directory) : directory_(std::move(directory)) {}

    // Present only because the interface demands it; these tests never fetch an image.
    QCoro::Task<Result<QString>> fileFor(QUrl, CancelFlag) override { co_return Result<QString>::failure(QStringLiteral("unused")); }
    QCoro::Task<VoidResult> empty() override
    {
        // Counted before the gate, so a call that is held, fails or throws is counted as well.
        ++emptied;
        co_await gate.pass();
        // Failure comes in two forms, an exception and a failed result, and the controller has to
        // recover from both. Either one leaves before the folder is touched, so the files remain
        // to be measured.
        if (throws) throw AppError(QStringLiteral("disk went away"));
        if (fails) co_return VoidResult::failure(QStringLiteral("The artwork folder could not be emptied"));
        // Removes the folder itself and not just its contents. A measurement afterwards finds no
        // folder and gives 0.
        QDir(directory_).removeRecursively();
        co_return VoidResult::success();
    }
    QString directory() const override { return directory_; }

    CallGate gate;
    bool fails = false;
    bool throws = false;
    int emptied = 0;

private:
    QString directory_;
};

class ArtworkCacheControllerTest : public testing::CatalogRepositoryFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the repository, the logger and the clock used below
        // come from it.
        CatalogRepositoryFixture::SetUp();
        clearCatalogCache = std::make_shared<ClearCatalogCacheUseCase>(repository, logger);
        // The account has the same xtream() source under which cacheCatalogue loads, so clearing
        // for the selected account hits that catalogue.
        accounts->accounts = {ProviderAccount(QStringLiteral("acc-1"), QStringLiteral("Home"), xtream(), clock->now(), clock->now())};
        ArtworkCacheSettings settings;
        settings.baseDirectory = folder.path();
        artwork = std::make_shared<DiskArtworkCache>(settings, clock, logger);
    }
    std::shared_ptr<ArtworkCacheController> makeController(std::shared_ptr<ArtworkImageCache> cache)
    {
        auto controller = std::make_shared<ArtworkCacheController>(
            cache, clearCatalogCache, std::make_shared<GetSelectedAccount>(accounts, logger), logger);
        // Connected before the controller is handed out, so no state change is missed. The lambda
        // takes a raw pointer: a shared one, stored in the controller's own connection, would keep
        // the controller alive for good.
        QObject::connect(controller.get(), &StateHolderBase::stateChanged, [this, raw = controller.get()] { subtitles.append(subtitleOf(raw->state())); });
        return controller;
    }
    static QString subtitleOf(const ArtworkCacheState& state)
    {
        const QString key = artworkCacheSubtitleKey(state);
        // The size is read only under this key, which must therefore never come with an empty
        // size. A state with 3 MB becomes "settings_cache_subtitle 3.0 MB", any other state just
        // its key.
        return key == u"settings_cache_subtitle" ? key + u' ' + formatByteSize(*state.sizeBytes) : key;
    }
    // The selected account's catalogue, loaded once so that it is cached.
    void cacheCatalogue()
    {
        serveCatalogue();
        ASSERT_TRUE(runTask(repository->loadContent(xtream(), false)).isSuccess());
        // Lets the background tasks of the load finish before the cached snapshot is read.
        runTask(tasks->whenIdle());
        ASSERT_FALSE(runTask(repository->cachedSnapshot(xtream())).value()->movies.isEmpty());
    }
    bool catalogueCached() { return !runTask(repository->cachedSnapshot(xtream())).value()->movies.isEmpty(); }

    QTemporaryDir folder;
    std::shared_ptr<ScriptedAccounts> accounts = std::make_shared<ScriptedAccounts>();
    std::shared_ptr<ClearCatalogCacheUseCase> clearCatalogCache;
    std::shared_ptr<DiskArtworkCache> artwork;
    QStringList subtitles;
};

TEST_F(ArtworkCacheControllerTest, MeasuresThenClearsTheArtworkAndTheSelectedAccountsCatalogue)
{
    cacheCatalogue();
    auto controller = makeController(artwork);
    runTask(controller->load());
    EXPECT_EQ(subtitles, QStringList({"settings_cache_calculating", "settings_cache_subtitle 0 B"})) << "no folder yet is nothing stored";

    writeFile(QDir(artwork->directory()).filePath(QStringLiteral("poster.png")), 3 * 1024 * 1024);
    runTask(controller->load());
    EXPECT_EQ(subtitles.last(), QStringLiteral("settings_cache_subtitle 3.0 MB"));

    // Drops the measuring steps, so the comparison below covers the clearing alone and would
    // reveal any extra state in between.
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
    // The account is removed only after its catalogue was cached, so there is something that could
    // wrongly be cleared.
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
    // Set up before the loop so that it catches the log lines of both passes.
    LogCapture log;
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "the emptying throws" : "the emptying fails");
        QTemporaryDir artworkFolder;
        writeFile(artworkFolder.filePath(QStringLiteral("poster.png")), 2048);
        auto failing = std::make_shared<ScriptedArtworkCache>(artworkFolder.path());
        // Exactly one of the two switches is on in each pass: first a failed result, then an
        // exception.
        failing->fails = !throws;
        failing->throws = throws;
        subtitles.clear();
        auto controller = makeController(failing);
        runTask(controller->clear());
        EXPECT_EQ(subtitles.first(), QStringLiteral("settings_cache_clearing"));
        // The 2048 bytes are still there, and the row says so again instead of staying on the
        // clearing text.
        EXPECT_EQ(subtitles.last(), QStringLiteral("settings_cache_subtitle 2.0 KB")) << "measured again";
        EXPECT_FALSE(controller->state().clearing);
        EXPECT_FALSE(controller->state().cleared);
        // The same controller is tried again with the fault removed. This would fail if the first
        // attempt had left it marked as clearing.
        failing->fails = false;
        failing->throws = false;
        runTask(controller->clear());
        EXPECT_EQ(failing->emptied, 2) << "a later tap clears";
        EXPECT_EQ(subtitles.last(), QStringLiteral("settings_cache_cleared"));
    }
    // One line for the failed attempt of each pass; the successful second attempts add none.
    EXPECT_EQ(log.linesContaining(QStringLiteral("The artwork cache could not be emptied: ")).size(), 2);

    QTemporaryDir base;
    writeFile(base.filePath(QStringLiteral("file-not-folder")), 10);
    subtitles.clear();
    auto unmeasurable = makeController(std::make_shared<ScriptedArtworkCache>(base.filePath(QStringLiteral("file-not-folder"))));
    runTask(unmeasurable->load());
    // An unknown size gives an empty subtitle, not "0 B", since the path is a file and cannot be
    // listed.
    EXPECT_EQ(subtitles, QStringList({"settings_cache_calculating", ""}));
    EXPECT_EQ(unmeasurable->state().sizeBytes, std::nullopt);
}

TEST_F(ArtworkCacheControllerTest, TheRowAsksFirstAndIgnoresTapsWhileClearing)
{
    QTemporaryDir artworkFolder;
    writeFile(artworkFolder.filePath(QStringLiteral("poster.png")), 10);
    auto held = std::make_shared<ScriptedArtworkCache>(artworkFolder.path());
    auto dialogs = std::make_shared<DialogService>(nullptr);
    // Each question adds its id, so the size of the list is the number of questions asked so far,
    // and the last id is the one to answer.
    QList<int> asked;
    QObject::connect(dialogs.get(), &DialogService::dialogRequested, [&](int id, const QUrl&, const QVariantMap&) { asked.append(id); });
    CacheSettingsTileModel tile(makeController(held), dialogs);
    // Nothing here calls load: the row measures by itself, and waiting for idle lets that finish.
    runTask(tile.whenIdle());
    EXPECT_EQ(tile.sizeText(), QStringLiteral("10 B"));

    tile.confirmAndClear();
    ASSERT_EQ(asked.size(), 1);
    dialogs->close(asked.last(), false);
    runTask(tile.whenIdle());
    tile.confirmAndClear();
    // Leaving the dialog without an answer must count the same as a no.
    dialogs->dismiss(asked.last());
    runTask(tile.whenIdle());
    EXPECT_EQ(held->emptied, 0) << "cancelled and dismissed";
    EXPECT_TRUE(QFileInfo::exists(artworkFolder.filePath(QStringLiteral("poster.png"))));

    // Closed before the yes is given, so the emptying stops halfway and the row can be tapped
    // while it is clearing.
    held->gate.closed = true;
    tile.confirmAndClear();
    dialogs->close(asked.last(), true);
    // The answer reaches the controller later than the call to close, so the tap below waits until
    // clearing is really under way.
    ASSERT_TRUE(testing::waitUntil([&] { return tile.clearing(); }));
    tile.confirmAndClear();
    EXPECT_EQ(asked.size(), 3) << "no question while clearing";
    held->gate.open();
    runTask(tile.whenIdle());
    // One emptying for four taps: two were declined, one was confirmed and one was ignored.
    EXPECT_EQ(held->emptied, 1);
    EXPECT_EQ(tile.subtitleKey(), QStringLiteral("settings_cache_cleared"));
}

} // namespace
} // namespace tavelin
