#pragma once

#include "app/content/records/catalog_snapshot.h"

#include <QMetaType>

namespace tavelin {

// The arguments of the route "search".
struct SearchPageParams {
    // 0 movies, 1 series, anything else TV channels: the kind listed first.
    int initialTabIndex = 0;
    CatalogSnapshot snapshot;
};

} // namespace tavelin

Q_DECLARE_METATYPE(tavelin::SearchPageParams)
