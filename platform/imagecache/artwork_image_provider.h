#pragma once

#include "platform/imagecache/artwork_image_cache.h"

#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QSet>

#include <functional>
#include <memory>
#include <mutex>

class QQmlEngine;
class QQmlError;

namespace tavelin {

// A picture that cannot be had (a dead link, a reply that is no picture, a
// broken file) is an ordinary event: the view shows its fallback. Each such
// failure is logged once per host and run, since a panel whose pictures
// are gone would otherwise log one line per tile.
class ArtworkFailureLog {
public:
    void note(const QString& url, const QString& reason);

private:
    std::mutex mutex_;
    QSet<QString> hosts_;
};

// The image source of every artwork view (artworkImageSource), with the
// view's decode width as the requested width. The picture comes from the artwork cache (on the UI thread) and is
// decoded on a worker at that width, never larger than the picture itself.
class ArtworkImageProvider final : public QQuickAsyncImageProvider {
public:
    // The cache is looked up on the UI thread at the first request; `uiContext`
    // is an object of that thread.
    ArtworkImageProvider(std::function<std::shared_ptr<ArtworkImageCache>()> cache, QObject* uiContext);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // Every failure the views get from this provider begins with this.
    static inline const QString kUnavailable = QStringLiteral("Artwork not available: ");

private:
    std::function<std::shared_ptr<ArtworkImageCache>()> cache_;
    QPointer<QObject> uiContext_;
    std::shared_ptr<ArtworkFailureLog> failures_ = std::make_shared<ArtworkFailureLog>();
};

// Gives the engine the provider and keeps the engine from printing (and so
// from reporting as a fault) the warning an image view raises for every
// picture the provider could not give; the engine's other warnings are
// printed as before.
void installArtworkImageProvider(QQmlEngine& engine, std::function<std::shared_ptr<ArtworkImageCache>()> cache, QObject* uiContext);
bool isUnavailableArtworkWarning(const QQmlError& warning);

} // namespace tavelin
