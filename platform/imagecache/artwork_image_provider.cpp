#include "platform/imagecache/artwork_image_provider.h"

#include "app/core/detached_task.h"

#include <QImageReader>
#include <QQuickTextureFactory>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace tavelin {
namespace {

// Decodes a stored picture at the requested width (never above its own),
// keeping its aspect ratio and honouring its orientation.
QImage decodeAtWidth(const QString& path, int width, QString& error)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (width > 0 && size.isValid() && size.width() > width) {
        reader.setScaledSize(QSize(width, std::max(1, static_cast<int>(std::lround(static_cast<double>(size.height()) * width / size.width())))));
    }
    QImage image = reader.read();
    if (image.isNull()) error = QStringLiteral("The picture cannot be decoded: ") + reader.errorString();
    return image;
}

class ArtworkImageResponse final : public QQuickImageResponse {
public:
    // What the work on other threads shares with the response, which the
    // image reader may delete at any time after a cancel.
    struct Shared {
        std::mutex mutex;
        ArtworkImageResponse* response = nullptr;
        ArtworkImageCache::CancelFlag cancelled = std::make_shared<std::atomic<bool>>(false);

        void complete(QImage image, QString error)
        {
            const std::lock_guard lock(mutex);
            if (!response) return;
            response->image_ = std::move(image);
            response->error_ = std::move(error);
            Q_EMIT response->finished();
            response = nullptr;
        }
    };

    ArtworkImageResponse() : shared_(std::make_shared<Shared>()) { shared_->response = this; }
    ~ArtworkImageResponse() override
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->response = nullptr;
    }

    std::shared_ptr<Shared> shared() const { return shared_; }

    QQuickTextureFactory* textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(image_); }
    QString errorString() const override { return error_; }
    void cancel() override { shared_->cancelled->store(true); }

private:
    std::shared_ptr<Shared> shared_;
    QImage image_;
    QString error_;
};

// Holds the fetch, not the cache: a load waiting on the cache must not keep
// it alive, or neither would ever go. The cache ends its fetches when it
// goes.
QCoro::Task<> loadArtwork(QCoro::Task<Result<QString>> fetching, std::shared_ptr<ArtworkImageResponse::Shared> shared, int width)
{
    const Result<QString> file = co_await std::move(fetching);
    if (!file.isSuccess()) {
        shared->complete(QImage(), file.errorMessage());
        co_return;
    }
    if (shared->cancelled->load()) co_return;
    const QString path = *file.value();
    // Decoding is the slow part: off the UI thread.
    (void)QtConcurrent::run([shared, path, width] {
        if (shared->cancelled->load()) return;
        QString error;
        QImage image = decodeAtWidth(path, width, error);
        shared->complete(std::move(image), std::move(error));
    });
}

} // namespace

ArtworkImageProvider::ArtworkImageProvider(std::function<std::shared_ptr<ArtworkImageCache>()> cache, QObject* uiContext)
    : cache_(std::move(cache)), uiContext_(uiContext)
{
}

QQuickImageResponse* ArtworkImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new ArtworkImageResponse;
    std::shared_ptr<ArtworkImageResponse::Shared> shared = response->shared();
    const QString url = artworkUrlOfImageId(id);
    const int width = requestedSize.width();
    // The cache lives on the UI thread; this may run on the image reader's.
    auto start = [getCache = cache_, shared, url, width] {
        if (url.isEmpty()) {
            shared->complete(QImage(), QStringLiteral("Not an artwork address"));
            return;
        }
        const std::shared_ptr<ArtworkImageCache> cache = getCache ? getCache() : nullptr;
        if (!cache) {
            shared->complete(QImage(), QStringLiteral("No artwork cache"));
            return;
        }
        if (shared->cancelled->load()) return;
        startDetached(loadArtwork(cache->fileFor(QUrl(url), shared->cancelled), shared, width));
    };
    if (!uiContext_ || !QMetaObject::invokeMethod(uiContext_.data(), std::move(start), Qt::QueuedConnection)) {
        shared->complete(QImage(), QStringLiteral("No artwork cache"));
    }
    return response;
}

} // namespace tavelin
