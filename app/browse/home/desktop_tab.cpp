#include "app/browse/home/desktop_tab.h"

#include <vector>

namespace tavelin {

int visibleTabIndex(int wanted, const std::optional<CatalogSnapshot>& snapshot)
{
    std::vector<int> visible;
    if (!snapshot || !snapshot->movies.isEmpty()) visible.push_back(static_cast<int>(DesktopTab::movies));
    if (!snapshot || !snapshot->series.isEmpty()) visible.push_back(static_cast<int>(DesktopTab::series));
    visible.push_back(static_cast<int>(DesktopTab::tvChannels));
    visible.push_back(static_cast<int>(DesktopTab::settings));
    for (const int index : visible) {
        if (index == wanted) return wanted;
    }
    return visible.front();
}

} // namespace tavelin
