/*
 * Judges whether a picture appears in a window grab by comparing mean colours over matching
 * fractional parts, and counts the pixels that changed between two pictures. A caller can take the
 * drawn rectangle from containedRect and hand it to pictureDifferences, which gets both means
 * through meanColour. Both comparisons share one per-channel distance, and a distance equal to the
 * tolerance still counts as a match. Nothing is kept between calls.
 */
#include "tests/support/picture_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavelin::testing {
namespace {

// The largest of the three channel differences, not their sum; alpha is left out. (200, 10, 10)
// against (190, 50, 10) gives 40, which the default tolerance still accepts.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QString describe(const QColor& colour) { return colour.name(); }

} // namespace

QRect containedRect(const QSize& picture, const QRect& area)
{
    if (picture.isEmpty() || area.isEmpty()) return {};
    const QSize fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
    // Integer halves centre the fitted size: 1920 x 1080 in an 800 x 600 area at (0, 0) becomes
    // 800 x 450 at (0, 75). An odd pixel left over goes to the right or bottom.
    return QRect(area.x() + (area.width() - fitted.width()) / 2, area.y() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

QColor meanColour(const QImage& image, const QRect& picture, const QRectF& part)
{
    // Even the thinnest part covers one pixel, and the clip to the image keeps pixel() within its
    // bounds when the picture hangs over the edge.
    const QRect region = QRect(picture.x() + static_cast<int>(std::lround(part.x() * picture.width())),
                             picture.y() + static_cast<int>(std::lround(part.y() * picture.height())),
                             std::max(1, static_cast<int>(std::lround(part.width() * picture.width()))),
                             std::max(1, static_cast<int>(std::lround(part.height() * picture.height()))))
                             .intersected(image.rect());
    // The invalid colour tells pictureDifferences that nothing of this part is visible.
    if (region.isEmpty()) return {};
    // 64-bit sums, because a 32-bit int would overflow beyond 8,421,504 pixels of full intensity.
    qint64 red = 0, green = 0, blue = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
        }
    }
    const qint64 count = static_cast<qint64>(region.width()) * region.height();
    return QColor(static_cast<int>(red / count), static_cast<int>(green / count), static_cast<int>(blue / count));
}

QStringList pictureDifferences(const QImage& shown, const QRect& where, const QImage& source, const QList<QRectF>& parts, int tolerance)
{
    QStringList differences;
    for (const QRectF& part : parts) {
        const QColor expected = meanColour(source, source.rect(), part);
        const QColor seen = meanColour(shown, where, part);
        // Validity comes first: an invalid colour reads as black through rgb() and could pass for
        // a dark source.
        if (!seen.isValid() || channelDistance(expected.rgb(), seen.rgb()) > tolerance) {
            differences.append(QStringLiteral("at (%1, %2) %3 x %4 of the picture: the source has %5, the window shows %6")
                                   .arg(part.x())
                                   .arg(part.y())
                                   .arg(part.width())
                                   .arg(part.height())
                                   .arg(describe(expected), seen.isValid() ? describe(seen) : QStringLiteral("nothing")));
        }
    }
    return differences;
}

int differingPixels(const QImage& before, const QImage& after, const QRect& region, int tolerance)
{
    // Pixels outside either picture are not counted, so a region that misses one of them gives 0.
    const QRect area = region.intersected(before.rect()).intersected(after.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (channelDistance(before.pixel(x, y), after.pixel(x, y)) > tolerance) ++count;
        }
    }
    return count;
}

} // namespace tavelin::testing
