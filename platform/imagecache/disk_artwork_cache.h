#pragma once

#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/core/http_client.h"
#include "app/core/shared_load.h"
#include "platform/imagecache/artwork_image_cache.h"

#include <QHash>
#include <QString>

#include <coroutine>
#include <deque>
#include <memory>
#include <vector>

struct sqlite3;

namespace tavelin {

// The artwork cache on disk: one file per picture in the folder named after
// the cache key under the temporary folder, and an SQLite index beside it
// ("<key>.db") with each picture's address, file, download time and last
// use. A picture older than the stale period is downloaded again; beyond the
// object limit the least recently used ones go. Downloads run at most
// `maxConcurrentDownloads` at a time; the rest wait their turn, and one
// whose callers all gave up meanwhile is never sent. The folder is made
// again whenever it has gone. Runs on the UI thread.
class DiskArtworkCache final : public ArtworkImageCache {
public:
    DiskArtworkCache(ArtworkCacheSettings settings, std::shared_ptr<Clock> clock, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>());
    ~DiskArtworkCache() override;
    DiskArtworkCache(const DiskArtworkCache&) = delete;
    DiskArtworkCache& operator=(const DiskArtworkCache&) = delete;

    QCoro::Task<Result<QString>> fileFor(QUrl url, CancelFlag cancelled = {}) override;
    QCoro::Task<VoidResult> empty() override;
    QString directory() const override { return directory_; }
    QString indexPath() const { return indexPath_; }

    // Entries of the index, for the settings and tests.
    int objectCount();
    // Downloads running right now.
    int downloadsRunning() const { return running_; }

private:
    struct Pending {
        SharedLoad<Result<QString>> load;
        std::vector<CancelFlag> interest;
    };
    struct SlotWaiter;

    bool openIndex();
    void closeIndex();
    std::optional<QString> freshFile(const QString& url);
    QCoro::Task<Result<QString>> download(QString url, std::shared_ptr<Pending> pending);
    QCoro::Task<> acquireSlot();
    void releaseSlot();
    Result<QString> store(const QString& url, const QByteArray& body);
    void evictBeyondLimit();
    void dropStale();
    void removeEntry(const QString& url, const QString& file);
    bool exec(const char* sql);

    ArtworkCacheSettings settings_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<HttpClient> http_;
    QString directory_;
    QString indexPath_;
    sqlite3* db_ = nullptr;
    QHash<QString, std::shared_ptr<Pending>> pending_;
    int running_ = 0;
    std::deque<std::coroutine_handle<>> waiting_;
    // Downloads a slot was handed to, resuming from the event loop.
    std::deque<std::coroutine_handle<>> handedOver_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin
