#pragma once

#include "app/content/decoding/json_decoder.h"
#include "app/content/records/xtream_catalog_records.h"

#include <type_traits>

namespace tavelin {

// The fields a series row of the list and the details of one series share,
// read in their order: the release date's aliases first, then the texts,
// the release date itself after the genre, then the rest. The list row also
// carries its position, kind and id, read where the row has them.
template <class Fields>
void readXtreamSeriesFields(Fields& out, const json::object& object, JsonDecodeContext& context, const JsonPath& path)
{
    constexpr bool listRow = std::is_same_v<Fields, XtreamSeries>;
    const json::value* releaseDate = readAliased(object, {"release_date", "releaseDate", "releasedate"}, context, path);
    if constexpr (listRow) out.num = readInt(object, "num", context, path);
    out.name = readString(object, "name", context, path);
    out.title = readString(object, "title", context, path);
    out.year = readString(object, "year", context, path);
    if constexpr (listRow) {
        out.stream_type = readString(object, "stream_type", context, path);
        out.series_id = readInt(object, "series_id", context, path);
    }
    out.cover = readString(object, "cover", context, path);
    out.plot = readString(object, "plot", context, path);
    out.cast = readString(object, "cast", context, path);
    out.director = readString(object, "director", context, path);
    out.genre = readString(object, "genre", context, path);
    if (releaseDate) {
        if (const auto instant = readDateTime(*releaseDate, context, path.member("releaseDate"))) {
            out.releaseDate = xtreamReleaseDateText(*instant);
        }
    }
    out.last_modified = readDateTime(object, "last_modified", context, path);
    out.rating = readDouble(object, "rating", context, path);
    out.rating_5based = readDouble(object, "rating_5based", context, path);
    out.backdrop_path = readStringList(object, "backdrop_path", context, path);
    out.youtube_trailer = readString(object, "youtube_trailer", context, path);
    out.episode_run_time = readInt(object, "episode_run_time", context, path);
    out.category_id = readInt(object, "category_id", context, path);
    out.category_ids = readCategoryIds(object, context, path);
}

} // namespace tavelin
