#pragma once

#include "app/content/records/catalog_snapshot.h"

#include <QList>

#include <optional>

namespace tavelin {

// The tabs of the desktop home shell, in index order.
enum class DesktopTab { movies = 0, series = 1, tvChannels = 2, settings = 3 };

// The tab at an index; any index outside 0..3 is movies.
DesktopTab desktopTabAt(int index);

// The tabs the snapshot shows, by index: movies only with movies, series
// only with series, TV channels and settings always; every tab without a
// snapshot (nothing loaded yet).
QList<int> visibleTabs(const std::optional<CatalogSnapshot>& snapshot);

// The wanted tab when the snapshot shows it, else the first tab it shows:
// movies only with movies, series only with series, TV channels and
// settings always; every tab without a snapshot.
int visibleTabIndex(int wanted, const std::optional<CatalogSnapshot>& snapshot);

} // namespace tavelin
