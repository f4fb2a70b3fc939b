/*
 * Turns an artwork URL into an image provider source and back, as URL-safe Base64 of its UTF-8
 * bytes.
 */
#include "platform/imagecache/artwork_image_cache.h"

namespace tavelin {

QString artworkImageSource(const QString& url)
{
    return QStringLiteral("image://") + kArtworkImageProviderId + QLatin1Char('/')
        + QString::fromLatin1(url.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString artworkUrlOfImageId(const QString& id)
{
    // Characters outside that alphabet make decoding fail, which yields a null string.
    const auto decoded = QByteArray::fromBase64Encoding(id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? QString::fromUtf8(*decoded) : QString();
}

} // namespace tavelin
