/*
 * Turns the reply for one series into an XtreamSeriesInfo: the seasons first, then the details,
 * then the episodes grouped under their season keys. The decoder walks the root and hands each row
 * to a small reader, which fills a record and returns it by value. Each reader gets the shared
 * context and a JsonPath for the object it reads, so object and path must be changed together.
 */
#include "app/content/records/xtream_series_info.h"

#include "app/content/records/xtream_series_fields.h"

namespace tavelin {
namespace {

XtreamSeason readSeason(const json::object& object, JsonDecodeContext& context, const JsonPath& path)
{
    XtreamSeason season;
    season.air_date = readDateTime(object, "air_date", context, path);
    season.episode_count = readInt(object, "episode_count", context, path);
    season.id = readInt(object, "id", context, path);
    season.name = readString(object, "name", context, path);
    season.overview = readString(object, "overview", context, path);
    season.season_number = readInt(object, "season_number", context, path);
    season.vote_average = readDouble(object, "vote_average", context, path);
    season.cover = readString(object, "cover", context, path);
    season.cover_big = readString(object, "cover_big", context, path);
    return season;
}

// XtreamSeriesInfoDetails is not XtreamSeries, so the shared template leaves out num, stream_type
// and series_id at compile time.
XtreamSeriesInfoDetails readDetails(const json::object& object, JsonDecodeContext& context, const JsonPath& path)
{
    XtreamSeriesInfoDetails details;
    readXtreamSeriesFields(details, object, context, path);
    return details;
}

XtreamEpisode readEpisode(const json::object& object, JsonDecodeContext& context, const JsonPath& path)
{
    XtreamEpisode episode;
    // The nested fields need a path of their own; with the episode's path, a "rating" inside
    // "info" would be reported as one of the episode itself.
    const JsonPath infoPath = path.member("info");
    const json::object& info = readObjectOrEmpty(jsonMember(object, "info"), context, infoPath);
    episode.id = readInt(object, "id", context, path);
    episode.episode_num = readInt(object, "episode_num", context, path);
    episode.title = readString(object, "title", context, path);
    episode.container_extension = readString(object, "container_extension", context, path);
    XtreamEpisodeInfo& details = episode.info;
    details.tmdb_id = readInt(info, "tmdb_id", context, infoPath);
    details.release_date = readDateTime(info, "release_date", context, infoPath);
    details.plot = readString(info, "plot", context, infoPath);
    details.duration_secs = readInt(info, "duration_secs", context, infoPath);
    details.duration = readString(info, "duration", context, infoPath);
    details.movie_image = readString(info, "movie_image", context, infoPath);
    details.bitrate = readInt(info, "bitrate", context, infoPath);
    details.rating = readDouble(info, "rating", context, infoPath);
    details.season = readInt(info, "season", context, infoPath);
    details.cover_big = readString(info, "cover_big", context, infoPath);
    episode.subtitles = readStringList(object, "subtitles", context, path);
    episode.custom_sid = readString(object, "custom_sid", context, path);
    episode.added = readDateTime(object, "added", context, path);
    // Read apart from details.season above: the two keys may differ, and neither fills in for the
    // other.
    episode.season = readInt(object, "season", context, path);
    episode.direct_source = readString(object, "direct_source", context, path);
    return episode;
}

} // namespace

XtreamSeriesInfo decodeXtreamSeriesInfo(const json::value& root, JsonDecodeContext& context)
{
    // Any root that is not an object, such as [], is read as {}, which keeps the get_object()
    // calls below valid. It is static because top refers to it instead of copying.
    static const json::value emptyRoot = json::object();
    const json::value& top = root.is_object() ? root : emptyRoot;
    const JsonPath& rootPath = JsonPath::root();
    XtreamSeriesInfo result;

    const JsonPath seasonsPath = rootPath.member("seasons");
    for (const JsonObjectItem& item : readObjectList(jsonMember(top.get_object(), "seasons"), context, seasonsPath)) {
        // The path takes item.index, not the number of seasons appended so far.
        result.seasons.append(readSeason(*item.object, context, seasonsPath.index(item.index)));
    }

    result.info = readDetails(readRequiredObject(top, "info", context), context, rootPath.member("info"));

    const JsonPath episodesPath = rootPath.member("episodes");
    // On null the episodes stay empty, while the seasons and details read before are kept.
    if (const json::object* seasons = readObject(jsonMember(top.get_object(), "episodes"), context, episodesPath)) {
        for (const auto& member : *seasons) {
            const std::string_view key(member.key().data(), member.key().size());
            const JsonPath seasonPath = episodesPath.member(key);
            QList<XtreamEpisode> episodes;
            for (const JsonObjectItem& item : readObjectList(member.value(), context, seasonPath)) {
                episodes.append(readEpisode(*item.object, context, seasonPath.index(item.index)));
            }
            // The key stays a text and is not checked against any season_number. A season whose
            // list gave no episodes still gets its pair, with an empty list.
            result.episodes.append({fromJsonString(member.key()), std::move(episodes)});
        }
    }
    return result;
}

} // namespace tavelin
