#pragma once

#include "app/catalog/records/live_stream.h"
#include "app/catalog/records/media_category.h"
#include "app/catalog/records/movie.h"
#include "app/catalog/records/series.h"

#include <QList>

namespace tavelin {

// The catalogue of one account. The lists are shared between copies, so a
// snapshot passes between screens without copying its items.
struct CatalogSnapshot {
    QList<Movie> movies;
    QList<Series> series;
    QList<LiveStream> liveStreams;
    QList<MediaCategory> vodCategories;
    QList<MediaCategory> seriesCategories;
    QList<MediaCategory> liveCategories;

    bool operator==(const CatalogSnapshot&) const = default;
};

} // namespace tavelin
