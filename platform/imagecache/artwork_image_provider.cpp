#include "platform/imagecache/artwork_image_provider.h"

#include "app/core/app_logger.h"
#include "app/core/application_thread.h"
#include "app/core/detached_task.h"

#include <QImageReader>
#include <QQmlEngine>
#include <QQmlError>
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
    // The image reader deletes a response only once it has finished, so a
    // cancelled one finishes too, at once, with nothing.
    void cancel() override
    {
        shared_->cancelled->store(true);
        shared_->complete(QImage(), ArtworkImageProvider::kUnavailable + QStringLiteral("Cancelled"));
    }

private:
    std::shared_ptr<Shared> shared_;
    QImage image_;
    QString error_;
};

// The view hears of a failure as the provider's error; the log once per host.
void fail(ArtworkImageResponse::Shared& shared, ArtworkFailureLog& failures, const QString& url, const QString& reason)
{
    if (shared.cancelled->load()) return;
    failures.note(url, reason);
    shared.complete(QImage(), ArtworkImageProvider::kUnavailable + reason);
}

// Holds the fetch, not the cache: a load waiting on the cache must not keep
// it alive, or neither would ever go. The cache ends its fetches when it
// goes.
QCoro::Task<> loadArtwork(QCoro::Task<Result<QString>> fetching, std::shared_ptr<ArtworkImageResponse::Shared> shared,
    std::shared_ptr<ArtworkFailureLog> failures, QString url, int width)
{
    const Result<QString> file = co_await std::move(fetching);
    if (!file.isSuccess()) {
        fail(*shared, *failures, url, file.errorMessage());
        co_return;
    }
    if (shared->cancelled->load()) co_return;
    const QString path = *file.value();
    // Decoding is the slow part: off the UI thread.
    (void)QtConcurrent::run([shared, failures, url, path, width] {
        if (shared->cancelled->load()) return;
        QString error;
        QImage image = decodeAtWidth(path, width, error);
        if (image.isNull()) {
            fail(*shared, *failures, url, error);
            return;
        }
        shared->complete(std::move(image), QString());
    });
}

void printAsTheEngineDoes(const QQmlError& warning)
{
    // The logger keeps the file name's pointer.
    const QByteArray file = warning.url().toString().toLatin1();
    QMessageLogger logger(file.constData(), warning.line(), nullptr);
    switch (warning.messageType()) {
    case QtDebugMsg:
        logger.debug().noquote().nospace() << warning.toString();
        break;
    case QtInfoMsg:
        logger.info().noquote().nospace() << warning.toString();
        break;
    case QtCriticalMsg:
        logger.critical().noquote().nospace() << warning.toString();
        break;
    default:
        logger.warning().noquote().nospace() << warning.toString();
        break;
    }
}

} // namespace

void ArtworkFailureLog::note(const QString& url, const QString& reason)
{
    const QString host = QUrl(url).host();
    {
        const std::lock_guard lock(mutex_);
        if (hosts_.contains(host)) return;
        hosts_.insert(host);
    }
    const QString line = QStringLiteral("Artwork from ") + (host.isEmpty() ? QStringLiteral("an address without a host") : host)
        + QStringLiteral(" could not be loaded (") + reason + QStringLiteral("); further failures of this host are not logged");
    // The logger's sink lives on the UI thread; a decode fails on a worker.
    onApplicationThread([line] { AppLogger().logError(line, QStringLiteral("ArtworkImageProvider")); });
}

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
    auto start = [getCache = cache_, shared, failures = failures_, url, width] {
        if (url.isEmpty()) {
            fail(*shared, *failures, url, QStringLiteral("Not an artwork address"));
            return;
        }
        const std::shared_ptr<ArtworkImageCache> cache = getCache ? getCache() : nullptr;
        if (!cache) {
            // The end of the run: nothing worth a log line.
            shared->complete(QImage(), kUnavailable + QStringLiteral("No artwork cache"));
            return;
        }
        if (shared->cancelled->load()) return;
        startDetached(loadArtwork(cache->fileFor(QUrl(url), shared->cancelled), shared, failures, url, width));
    };
    if (!uiContext_ || !QMetaObject::invokeMethod(uiContext_.data(), std::move(start), Qt::QueuedConnection)) {
        shared->complete(QImage(), kUnavailable + QStringLiteral("No artwork cache"));
    }
    return response;
}

bool isUnavailableArtworkWarning(const QQmlError& warning)
{
    // An image view's warning is "QML Image: " and the provider's error.
    return warning.messageType() == QtWarningMsg && warning.description().contains(QStringLiteral(": ") + ArtworkImageProvider::kUnavailable);
}

void installArtworkImageProvider(QQmlEngine& engine, std::function<std::shared_ptr<ArtworkImageCache>()> cache, QObject* uiContext)
{
    engine.addImageProvider(kArtworkImageProviderId, new ArtworkImageProvider(std::move(cache), uiContext));
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings) {
            if (!isUnavailableArtworkWarning(warning)) printAsTheEngineDoes(warning);
        }
    });
}

} // namespace tavelin
