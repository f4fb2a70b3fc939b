/*
 * Picks the width at which artwork is decoded and which of its two addresses to try next.
 */
#include "app/shell/theme/artwork.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

std::optional<int> artworkDecodeWidth(double logicalWidth)
{
    if (!std::isfinite(logicalWidth) || logicalWidth <= 0) return std::nullopt;
    // Two pixels for each logical one, rounded up: 100.2 gives 201, 10 is raised to 32 and 1500 is
    // cut to 2048.
    const double pixels = std::ceil(logicalWidth * 2);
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

} // namespace tavelin
