/*
 * Supplies what the artwork cache tests share: a helper that writes files of a given size, a
 * scripted cache whose emptying can be held or made to fail, and a fixture that wires a controller
 * to real and scripted parts. SetUp builds the use case that clears the catalogue, the one account
 * and the disk cache; a test then passes a cache to makeController. From then on each state change
 * of the controller adds one line to subtitles, which the tests compare as the history of what the
 * row showed.
 */
#pragma once

#include "app/catalog/artwork/artwork_cache_controller.h"
#include "app/catalog/artwork/artwork_cache_size.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/providers/accounts/account_use_cases.h"
#include "platform/imagecache/disk_artwork_cache.h"
#include "tests/browse/browse_fixtures.h"
#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/catalog/loading/repository_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tavelin::testing {

// Creates missing parent folders first, so nested paths work. A failed ASSERT_TRUE only leaves
// this function; the calling test carries on with the failure recorded.
inline void writeFile(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// An artwork cache whose emptying a test holds and can make fail.
class ScriptedArtworkCache final : public ArtworkImageCache {
public:
    explicit ScriptedArtworkCache(QString directory) : directory_(std::move(directory)) {}

    QCoro::Task<Result<QString>> fileFor(QUrl, CancelFlag) override { co_return Result<QString>::failure(QStringLiteral("unused")); }
    QCoro::Task<VoidResult> empty() override
    {
        // Counted before the gate, so a call that is still held is already visible in emptied.
        ++emptied;
        co_await gate.pass();
        // Both flags are read after the gate, so a test can still set them while the call is held.
        // With both set, the exception wins.
        if (throws) throw AppError(QStringLiteral("disk went away"));
        if (fails) co_return VoidResult::failure(QStringLiteral("The artwork folder could not be emptied"));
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

// A cache row's controller over a real catalogue cache, with the panel's
// account selected and a disk artwork cache in a folder of its own.
class ArtworkCacheFixture : public CatalogRepositoryFixture {
protected:
    void SetUp() override
    {
        CatalogRepositoryFixture::SetUp();
        clearCatalogCache = std::make_shared<ClearCatalogCacheUseCase>(repository, logger);
        // The account uses the same xtream() login that cacheCatalogue loads with, so clearing the
        // selected account's catalogue reaches the one that was cached.
        accounts->accounts = {ProviderAccount(QStringLiteral("acc-1"), QStringLiteral("Home"), xtream(), clock->now(), clock->now())};
        ArtworkCacheSettings settings;
        settings.baseDirectory = folder.path();
        artwork = std::make_shared<DiskArtworkCache>(settings, clock, logger);
    }
    std::shared_ptr<ArtworkCacheController> makeController(std::shared_ptr<ArtworkImageCache> cache)
    {
        auto controller = std::make_shared<ArtworkCacheController>(
            cache, clearCatalogCache, std::make_shared<GetSelectedAccount>(accounts, logger), logger);
        // The lambda holds a raw pointer because the connection belongs to the controller itself;
        // a shared pointer in it would keep the controller alive for good.
        QObject::connect(controller.get(), &StateHolderBase::stateChanged, [this, raw = controller.get()] { subtitles.append(subtitleOf(raw->state())); });
        return controller;
    }
    static QString subtitleOf(const ArtworkCacheState& state)
    {
        const QString key = artworkCacheSubtitleKey(state);
        // The size is read only under the key that shows one, as sizeBytes can be empty otherwise.
        // With 3 MB stored the line is "settings_cache_subtitle 3.0 MB".
        return key == u"settings_cache_subtitle" ? key + u' ' + formatByteSize(*state.sizeBytes) : key;
    }
    // The selected account's catalogue, loaded once so that it is cached.
    void cacheCatalogue()
    {
        serveCatalogue();
        ASSERT_TRUE(runTask(repository->loadContent(xtream(), false)).isSuccess());
        // Waits for the background tasks the load leaves behind before checking that the snapshot
        // has films.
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

} // namespace tavelin::testing
