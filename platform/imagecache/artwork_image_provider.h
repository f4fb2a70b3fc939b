#pragma once

#include "platform/imagecache/artwork_image_cache.h"

#include <QPointer>
#include <QQuickAsyncImageProvider>

#include <functional>
#include <memory>

namespace tavelin {

// The image source of every artwork view (artworkImageSource), with the
// view's decode width as the requested width. The picture comes from the artwork cache (on the UI thread) and is
// decoded on a worker at that width, never larger than the picture itself.
class ArtworkImageProvider final : public QQuickAsyncImageProvider {
public:
    // The cache is looked up on the UI thread at the first request; `uiContext`
    // is an object of that thread.
    ArtworkImageProvider(std::function<std::shared_ptr<ArtworkImageCache>()> cache, QObject* uiContext);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

private:
    std::function<std::shared_ptr<ArtworkImageCache>()> cache_;
    QPointer<QObject> uiContext_;
};

} // namespace tavelin
