/*
 * Reads the kind and the id out of a catalogue item's variant; whatever is neither a movie nor a
 * series is taken as a channel, the one alternative left.
 */
#include "app/browse/detail/content_detail_params.h"

namespace tavelin {

QString contentTypeOf(const CatalogItem& item)
{
    if (std::holds_alternative<Movie>(item)) return QStringLiteral("movie");
    if (std::holds_alternative<Series>(item)) return QStringLiteral("series");
    return QStringLiteral("live");
}

std::optional<QString> itemIdOf(const CatalogItem& item)
{
    if (const auto* movie = std::get_if<Movie>(&item)) return movie->streamId;
    if (const auto* series = std::get_if<Series>(&item)) return series->seriesId;
    return std::get<LiveStream>(item).streamId;
}

} // namespace tavelin
