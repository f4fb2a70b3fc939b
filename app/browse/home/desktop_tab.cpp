/*
 * Turns indexes into desktop tabs and works out which tabs a snapshot can fill.
 */
#include "app/browse/home/desktop_tab.h"

namespace tavelin {

DesktopTab desktopTabAt(int index)
{
    return index >= 0 && index <= 3 ? static_cast<DesktopTab>(index) : DesktopTab::movies;
}

QList<int> visibleTabs(const std::optional<CatalogSnapshot>& snapshot)
{
    // Holds tab indexes in ascending order, not positions: a snapshot with series but no movies
    // gives 1, 2, 3.
    QList<int> visible;
    if (!snapshot || !snapshot->movies.isEmpty()) visible.append(static_cast<int>(DesktopTab::movies));
    if (!snapshot || !snapshot->series.isEmpty()) visible.append(static_cast<int>(DesktopTab::series));
    visible.append(static_cast<int>(DesktopTab::tvChannels));
    visible.append(static_cast<int>(DesktopTab::settings));
    return visible;
}

int visibleTabIndex(int wanted, const std::optional<CatalogSnapshot>& snapshot)
{
    const QList<int> visible = visibleTabs(snapshot);
    for (const int index : visible) {
        if (index == wanted) return wanted;
    }
    // The list is never empty, since channels and settings are appended unconditionally. Wanting 0
    // gives 1 when only series exist, and 2 when there are neither movies nor series.
    return visible.front();
}

} // namespace tavelin
