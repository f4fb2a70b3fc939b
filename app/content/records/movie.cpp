/*
 * Converts a movie to and from its stored JSON object, one key per field, with the shared record
 * readers supplying fallbacks for missing values.
 */
#include "app/content/records/movie.h"

#include "app/content/decoding/record_json.h"

namespace tavelin {

using namespace recordjson;

Movie Movie::fromJson(const json::object& object)
{
    Movie movie;
    // A missing id reads as an empty text, not as the "0" a fresh Movie starts with, because the
    // assignment replaces that default.
    movie.streamId = text(object, "streamId");
    movie.name = text(object, "name");
    movie.added = time(object, "added");
    movie.categoryId = text(object, "categoryId", QStringLiteral("0"));
    movie.rating = real(object, "rating");
    movie.description = text(object, "description");
    movie.icon = text(object, "icon");
    // The icon has to be read first, since its text is handed back when both keys hold the same
    // one: with "a.jpg" under both, the cover shares the icon's QString data instead of holding a
    // second copy.
    movie.cover = textSharedWith(object, "cover", "icon", movie.icon);
    movie.releaseDate = text(object, "releaseDate");
    movie.youtubeTrailer = text(object, "youtubeTrailer");
    movie.director = text(object, "director");
    movie.actors = text(object, "actors");
    movie.cast = text(object, "cast");
    movie.genre = text(object, "genre");
    movie.coverBig = textSharedWith(object, "coverBig", "icon", movie.icon);
    movie.containerExtension = optionalText(object, "containerExtension");
    movie.backdropPath = optionalText(object, "backdropPath");
    movie.tmdbId = optionalInteger(object, "tmdbId");
    return movie;
}

json::object Movie::toJson() const
{
    json::object object;
    object["streamId"] = toJsonString(streamId);
    object["name"] = toJsonString(name);
    object["added"] = timeValue(added);
    object["categoryId"] = toJsonString(categoryId);
    object["rating"] = rating;
    object["description"] = toJsonString(description);
    // Each picture is written in full even when the three are equal; the sharing exists in memory
    // only and is set up again on reading.
    object["icon"] = toJsonString(icon);
    object["cover"] = toJsonString(cover);
    object["releaseDate"] = toJsonString(releaseDate);
    object["youtubeTrailer"] = toJsonString(youtubeTrailer);
    object["director"] = toJsonString(director);
    object["actors"] = toJsonString(actors);
    object["cast"] = toJsonString(cast);
    object["genre"] = toJsonString(genre);
    object["coverBig"] = toJsonString(coverBig);
    object["containerExtension"] = textOrNull(containerExtension);
    object["backdropPath"] = textOrNull(backdropPath);
    object["tmdbId"] = integerOrNull(tmdbId);
    return object;
}

} // namespace tavelin
