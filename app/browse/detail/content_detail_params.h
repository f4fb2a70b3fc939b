#pragma once

#include "app/content/records/catalog_snapshot.h"

#include <QMetaType>
#include <QString>
#include <QVariantList>

#include <optional>
#include <variant>

namespace tavelin {

// One item of a catalogue, as the screens hand it on.
using CatalogItem = std::variant<Movie, Series, LiveStream>;

// "movie", "series" or "live".
QString contentTypeOf(const CatalogItem& item);
// The item's id: a movie's stream id, a series id, or a channel's stream id
// (which a channel may lack).
std::optional<QString> itemIdOf(const CatalogItem& item);

// The arguments of the route "content-detail"; every screen that opens an
// item builds them.
struct ContentDetailParams {
    CatalogItem item;
    // "movie", "series" or "live"; decides every branch of the detail screen.
    QString contentType;
    // Related items; every opener passes none.
    QVariantList related;
    // The account's catalogue when the opener had it: category names come from it.
    std::optional<CatalogSnapshot> snapshot;

    static ContentDetailParams of(CatalogItem item, std::optional<CatalogSnapshot> snapshot)
    {
        QString type = contentTypeOf(item);
        return ContentDetailParams{std::move(item), std::move(type), {}, std::move(snapshot)};
    }
};

} // namespace tavelin

Q_DECLARE_METATYPE(tavelin::ContentDetailParams)
