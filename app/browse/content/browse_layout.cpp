/*
 * Turns a width into a panel width and column counts, and a progress entry into the fraction a
 * tile shows. The poster and channel functions only pick a target tile width and leave the
 * arithmetic to columnsFor().
 */
#include "app/browse/content/browse_layout.h"

#include "app/browse/detail/detail_rules.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

int sidePanelWidthFor(double width)
{
    if (width >= 1280) return 280;
    if (width >= 900) return 220;
    return 0;
}

int columnsFor(double width, double tileWidth)
{
    // The negated test also catches NaN, along with zero and negative widths.
    if (!(width > 0)) return 2;
    // std::round takes halves away from zero.
    return std::max(2, static_cast<int>(std::round((width + 16) / (tileWidth + 16))));
}

int posterColumnsFor(double width)
{
    // A width of 1000 takes 165: 1016 / 181 is about 5.6, which gives 6 columns.
    const double tile = width < 700 ? 150 : width < 1100 ? 165 : width < 1500 ? 180 : 190;
    return columnsFor(width, tile);
}

int channelColumnsFor(double width)
{
    const double tile = width < 700 ? 160 : width < 1100 ? 180 : width < 1500 ? 195 : 210;
    return columnsFor(width, tile);
}

std::optional<double> tileProgressOf(const QHash<QString, WatchProgress>& progressById, const QString& itemId)
{
    const auto found = progressById.constFind(itemId);
    if (found == progressById.constEnd()) return std::nullopt;
    const WatchProgress& entry = *found;
    if (!entry.totalDuration || *entry.totalDuration == 0 || isFinished(entry)) return std::nullopt;
    return progressFractionOf(entry);
}

} // namespace tavelin
