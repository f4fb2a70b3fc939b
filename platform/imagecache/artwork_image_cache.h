#pragma once

#include "app/core/result.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace tavelin {

// The app-wide store of artwork pictures (posters, covers, channel logos):
// each picture is downloaded once and then read from disk until it is stale
// or pushed out by newer ones.
class ArtworkImageCache {
public:
    // Set by a caller that no longer needs the picture, so a download still
    // waiting for its turn is skipped.
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    virtual ~ArtworkImageCache() = default;

    // The local file holding the picture at `url`: the stored one while it is
    // fresh, else a new download. Fails for a reply that is no picture, a
    // network error, or when every caller gave up before it started.
    virtual QCoro::Task<Result<QString>> fileFor(QUrl url, CancelFlag cancelled = {}) = 0;
    // Removes every stored file and its index entry.
    virtual QCoro::Task<VoidResult> empty() = 0;
    // The folder of the pictures (the one the settings measure and clear).
    virtual QString directory() const = 0;
};

// The image provider through which the views load artwork, and its sources:
// "image://artwork/<address>", the address in URL-safe base64 so that any
// address survives the trip.
inline const QString kArtworkImageProviderId = QStringLiteral("artwork");
QString artworkImageSource(const QString& url);
// The picture address of an image id; empty when the id is not one.
QString artworkUrlOfImageId(const QString& id);

// How the cache is set up; the defaults are the program's.
struct ArtworkCacheSettings {
    static inline const QString kKey = QStringLiteral("tavelinArtworkCache");

    // The cache key: it names the folder and the index database.
    QString key = kKey;
    // Where the folder and the index go; the system's temporary folder when empty.
    QString baseDirectory;
    std::chrono::microseconds stalePeriod{2'592'000'000'000};
    int maxObjects = 3000;
    int maxConcurrentDownloads = 10;
    // A reply larger than this is no artwork.
    qint64 maxBytes = 20LL * 1024 * 1024;
    std::chrono::milliseconds downloadTimeout{30000};
};

} // namespace tavelin
