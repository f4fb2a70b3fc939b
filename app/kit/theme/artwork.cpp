/*
 * Picks what an artwork view loads and how large it is decoded. The free functions hold the rules
 * without any state; ArtworkRules hands them to QML and adds the one step that depends on the
 * engine.
 */
#include "app/kit/theme/artwork.h"

#include "platform/imagecache/artwork_image_cache.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace tavelin {

std::optional<int> artworkDecodeWidth(double logicalWidth)
{
    if (!std::isfinite(logicalWidth) || logicalWidth <= 0) return std::nullopt;
    const double pixels = std::ceil(logicalWidth * 2);
    // Shown at 100 it decodes at 200; 10 gives 20, raised to 32; 3000 gives 6000, cut to 2048.
    // Clamping before the cast keeps a huge width within int.
    return static_cast<int>(std::clamp(pixels, 32.0, 2048.0));
}

QString firstArtworkSource(const QString& imageUrl, const QString& secondUrl)
{
    return !imageUrl.isEmpty() ? imageUrl : secondUrl;
}

QString artworkSourceAfterFailure(const QString& imageUrl, const QString& secondUrl, const QString& failed)
{
    if (failed == imageUrl && !imageUrl.isEmpty() && !secondUrl.isEmpty() && secondUrl != imageUrl) {
        return secondUrl;
    }
    return QString();
}

QString ArtworkRules::cachedSource(const QString& url) const
{
    // Only downloads go through the cache; bundled pictures load as they are.
    if (!url.startsWith(u"http://", Qt::CaseInsensitive) && !url.startsWith(u"https://", Qt::CaseInsensitive)) return url;
    // No engine belongs to an object created outside QML, so null is tested before the provider is
    // looked up.
    const QQmlEngine* engine = qmlEngine(this);
    return engine && engine->imageProvider(kArtworkImageProviderId) ? artworkImageSource(url) : url;
}

} // namespace tavelin
