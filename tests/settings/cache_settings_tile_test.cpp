/*
 * Drives the cache row through its dialog: a no, a dismissal, then a yes whose clearing is held at
 * a gate while the row is tapped again. The dialog ids collected from the signal serve both to
 * answer the newest question and to count how many were asked. The scripted cache counts the
 * emptyings, so an unconfirmed one would show.
 */
#include "app/kit/pages/dialog_service.h"
#include "app/settings/cache_settings_tile_model.h"
#include "tests/catalog/artwork/artwork_cache_fixture.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;
using testing::ScriptedArtworkCache;
using testing::writeFile;
using CacheSettingsTileTest = testing::ArtworkCacheFixture;

TEST_F(CacheSettingsTileTest, TheRowAsksFirstAndIgnoresTapsWhileClearing)
{
    QTemporaryDir artworkFolder;
    writeFile(artworkFolder.filePath(QStringLiteral("poster.png")), 10);
    auto held = std::make_shared<ScriptedArtworkCache>(artworkFolder.path());
    auto dialogs = std::make_shared<DialogService>(nullptr);
    QList<int> asked;
    QObject::connect(dialogs.get(), &DialogService::dialogRequested, [&](int id, const QUrl&, const QVariantMap&) { asked.append(id); });
    CacheSettingsTileModel tile(makeController(held), dialogs);
    runTask(tile.whenIdle());
    EXPECT_EQ(tile.sizeText(), QStringLiteral("10 B"));

    tile.confirmAndClear();
    ASSERT_EQ(asked.size(), 1);
    dialogs->close(asked.last(), false);
    runTask(tile.whenIdle());
    tile.confirmAndClear();
    dialogs->dismiss(asked.last());
    runTask(tile.whenIdle());
    EXPECT_EQ(held->emptied, 0) << "cancelled and dismissed";
    EXPECT_TRUE(QFileInfo::exists(artworkFolder.filePath(QStringLiteral("poster.png"))));

    held->gate.closed = true;
    // The third question, asked with the gate already shut. Shutting it after the yes could come
    // too late, as the emptying might have run through by then.
    tile.confirmAndClear();
    dialogs->close(asked.last(), true);
    ASSERT_TRUE(testing::waitUntil([&] { return tile.clearing(); }));
    tile.confirmAndClear();
    EXPECT_EQ(asked.size(), 3) << "no question while clearing";
    // Only now can the held emptying delete the folder and the row reach its cleared text.
    held->gate.open();
    runTask(tile.whenIdle());
    EXPECT_EQ(held->emptied, 1);
    EXPECT_EQ(tile.subtitleKey(), QStringLiteral("settings_cache_cleared"));
}

} // namespace
} // namespace tavelin
