#pragma once

#include "app/catalog/lists/stream_list_controllers.h"
#include "app/content/records/catalog_snapshot.h"

#include <QList>
#include <QMetaType>

namespace tavelin {

// The arguments of the route "favorites": the catalogue the favourites are
// looked up in.
struct FavoritesPageParams {
    CatalogSnapshot snapshot;
};

// The favourites of one kind as catalogue items, newest favourite first;
// favourites whose item is not in the snapshot are left out.
QList<Movie> resolveFavoriteMovies(const FavoritesState& favorites, const CatalogSnapshot& snapshot);
QList<Series> resolveFavoriteSeries(const FavoritesState& favorites, const CatalogSnapshot& snapshot);
QList<LiveStream> resolveFavoriteChannels(const FavoritesState& favorites, const CatalogSnapshot& snapshot);

} // namespace tavelin

Q_DECLARE_METATYPE(tavelin::FavoritesPageParams)
