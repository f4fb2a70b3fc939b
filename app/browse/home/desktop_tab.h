#pragma once

#include "app/catalog/records/catalog_snapshot.h"

#include <optional>

namespace tavelin {

// The tabs of the desktop home shell, in index order.
enum class DesktopTab { movies = 0, series = 1, tvChannels = 2, settings = 3 };

// The wanted tab when the snapshot shows it, else the first tab it shows:
// movies only with movies, series only with series, TV channels and
// settings always; every tab without a snapshot.
int visibleTabIndex(int wanted, const std::optional<CatalogSnapshot>& snapshot);

} // namespace tavelin
