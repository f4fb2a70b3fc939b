/*
 * Converts series and their episodes to and from stored JSON and makes changed copies of a series.
 * Reading walks the seasons object, turns each key into a season number and passes that number to
 * Episode::fromJson with each entry; writing turns the numbers back into text keys. Unreadable
 * fields get fallbacks, while seasons with a non-numeric key and entries that are not objects are
 * skipped.
 */
#include "app/content/records/series.h"

#include "app/content/decoding/json_scalars.h"
#include "app/content/decoding/record_json.h"

namespace tavelin {

using namespace recordjson;

Episode Episode::fromJson(const json::object& object, std::int64_t season)
{
    Episode episode;
    episode.id = text(object, "id");
    episode.title = text(object, "title");
    episode.description = text(object, "description");
    episode.thumbnailUrl = text(object, "thumbnailUrl");
    episode.videoUrl = text(object, "videoUrl");
    // An episode's own number wins over the season it is listed under: under key "2", a stored 3
    // stays 3 and a missing one becomes 2. The number can therefore differ from the map key.
    episode.seasonNumber = optionalInteger(object, "seasonNumber").value_or(season);
    episode.episodeNumber = optionalInteger(object, "episodeNumber").value_or(0);
    episode.containerExtension = text(object, "containerExtension");
    // Left absent when unreadable, unlike the episode number, so an unknown length is not taken
    // for 0 seconds.
    episode.durationSecs = optionalInteger(object, "durationSecs");
    return episode;
}

json::object Episode::toJson() const
{
    json::object object;
    object["id"] = toJsonString(id);
    object["title"] = toJsonString(title);
    object["description"] = toJsonString(description);
    object["thumbnailUrl"] = toJsonString(thumbnailUrl);
    object["videoUrl"] = toJsonString(videoUrl);
    object["seasonNumber"] = seasonNumber;
    object["episodeNumber"] = episodeNumber;
    object["containerExtension"] = toJsonString(containerExtension);
    object["durationSecs"] = integerOrNull(durationSecs);
    return object;
}

Series Series::fromJson(const json::object& object)
{
    Series series;
    series.seriesId = text(object, "seriesId");
    series.name = text(object, "name");
    series.added = time(object, "added");
    series.categoryId = text(object, "categoryId", QStringLiteral("0"));
    series.description = text(object, "description");
    series.icon = text(object, "icon");
    series.releaseDate = text(object, "releaseDate");
    series.youtubeTrailer = text(object, "youtubeTrailer");
    series.director = text(object, "director");
    series.cast = text(object, "cast");
    series.genre = text(object, "genre");
    // Needs series.icon to be set already, as that very text is returned when both keys hold equal
    // ones.
    series.cover = textSharedWith(object, "cover", "icon", series.icon);
    series.rating = real(object, "rating");
    series.backdropPath = optionalText(object, "backdropPath");
    if (const json::value* seasons = object.if_contains("seasonEpisodes"); seasons && seasons->is_object()) {
        for (const auto& member : seasons->get_object()) {
            // A season key that is not a number cannot be shown or played: skip it.
            const std::optional<std::int64_t> season = parseDecimalInteger(asStdView(member.key()));
            if (!season) continue;
            QList<Episode> episodes;
            // A season whose value is not an array is still added, with an empty list, so the
            // season itself is not lost.
            if (member.value().is_array()) {
                for (const json::value& item : member.value().get_array()) {
                    if (item.is_object()) episodes.append(Episode::fromJson(item.get_object(), *season));
                }
            }
            // If two keys parse to the same number, the later list replaces the earlier one; their
            // episodes are not joined.
            series.seasonEpisodes.insertOrAssign(*season, std::move(episodes));
        }
    }
    return series;
}

json::object Series::toJson() const
{
    json::object object;
    object["seriesId"] = toJsonString(seriesId);
    object["name"] = toJsonString(name);
    object["added"] = timeValue(added);
    object["categoryId"] = toJsonString(categoryId);
    object["description"] = toJsonString(description);
    object["icon"] = toJsonString(icon);
    object["releaseDate"] = toJsonString(releaseDate);
    object["youtubeTrailer"] = toJsonString(youtubeTrailer);
    object["director"] = toJsonString(director);
    object["cast"] = toJsonString(cast);
    object["genre"] = toJsonString(genre);
    object["cover"] = toJsonString(cover);
    object["rating"] = rating;
    object["backdropPath"] = textOrNull(backdropPath);
    json::object seasons;
    for (const auto& [season, episodes] : seasonEpisodes) {
        json::array list;
        list.reserve(static_cast<std::size_t>(episodes.size()));
        for (const Episode& episode : episodes) list.push_back(episode.toJson());
        // JSON keys are texts, so season 2 is stored under "2", which fromJson parses back.
        seasons[std::to_string(season)] = std::move(list);
    }
    object["seasonEpisodes"] = std::move(seasons);
    return object;
}

Series Series::copyWith(std::optional<QString> name, std::optional<Instant> added, std::optional<QString> categoryId,
    std::optional<QString> icon, std::optional<QString> cover, std::optional<double> rating,
    std::optional<SeasonEpisodes> seasonEpisodes) const
{
    // Starts from a full copy, so fields without a parameter, such as description or backdropPath,
    // carry over. An argument left out keeps the old value, while an empty text or a rating of 0
    // is a real value that overwrites. Given episodes replace the whole map, so a caller who wants
    // to add a season must pass the others too.
    Series copy = *this;
    if (name) copy.name = std::move(*name);
    if (added) copy.added = *added;
    if (categoryId) copy.categoryId = std::move(*categoryId);
    if (icon) copy.icon = std::move(*icon);
    if (cover) copy.cover = std::move(*cover);
    if (rating) copy.rating = *rating;
    if (seasonEpisodes) copy.seasonEpisodes = std::move(*seasonEpisodes);
    return copy;
}

} // namespace tavelin
