/*
 * Plays a small provider panel on a scripted HTTP server: a catalogue of films, one series and
 * live channels, with their pictures and streams. The tables below feed all three, and the ids in
 * them tie a catalogue entry to its picture and its stream path, so an id changed in one place
 * only would lead to an address nobody answers. The constructor registers everything at once;
 * afterwards the server answers by itself, with fixed replies or with handlers that read the
 * request.
 */
#include "tests/support/sample_panel.h"

#include "app/core/json.h"
#include "tests/support/generated_picture.h"

#include <QDateTime>

namespace tavelin::testing {
namespace {

struct Film {
    int id;
    const char* title;
    const char* plot;
    const char* year;
};

// The order here is the order of the film list and of filmTitles(). The id also names the poster
// and the stream.
const Film kFilms[] = {
    {1001, "Banded sample film", "Yellow above, magenta below, and a square that crosses the picture.", "2024"},
    {1002, "The second sample film", "The same thirty seconds, under another name.", "2025"},
    {1003, "A third sample film", "Thirty seconds once more, for a row of posters.", "2026"},
};

constexpr int kSeriesId = 2001;
// The plot texts of the series say "two seasons of two episodes" in words, so they have to change
// along with these counts.
constexpr int kSeasons = 2;
constexpr int kEpisodesPerSeason = 2;

struct Channel {
    int id;
    const char* name;
    const char* epgId;
};

const Channel kChannels[] = {
    {3001, "Sample live channel", "sample.live"},
    {3002, "Sample news channel", "sample.news"},
};

const char* const kProgrammes[] = {"Morning test pattern", "Bands and squares", "The sample news", "Colour bars at noon", "Late test pattern", "Night loop"};

// Season 2, episode 1 gives 2121. Ids stay distinct up to ten episodes a season; an eleventh of
// season 1 would also be 2121.
int episodeId(int season, int episode) { return 2100 + season * 10 + episode; }

json::object category(const char* id, const char* name) { return json::object{{"category_id", id}, {"category_name", name}, {"parent_id", 0}}; }

QByteArray listOf(const json::array& rows) { return serializeJson(json::value(rows)); }
// Wraps a single row in an array, so that a list with one entry has the same shape as a longer
// one.
QByteArray listOf(json::object row)
{
    json::array rows;
    rows.push_back(std::move(row));
    return listOf(rows);
}

} // namespace

QStringList SamplePanel::filmTitles()
{
    QStringList titles;
    for (const Film& film : kFilms) titles.append(QString::fromUtf8(film.title));
    return titles;
}

QString SamplePanel::seriesTitle() { return QStringLiteral("The sample series"); }

QStringList SamplePanel::liveChannelNames()
{
    QStringList names;
    for (const Channel& channel : kChannels) names.append(QString::fromUtf8(channel.name));
    return names;
}

// The account is added before the replies are set up. The film handler keeps this object's
// address, so the panel must stay alive and in place while the server may still ask it.
SamplePanel::SamplePanel(ScriptedHttpServer& server, const QByteArray& clip, const QString& livePlaylistUrl) : server_(server), panel_(server)
{
    panel_.addAccount({kUsername, kPassword});
    serveCatalogue();
    servePictures();
    serveStreams(clip, livePlaylistUrl);
}

QString SamplePanel::artUrl(const QString& name) const { return server_.baseUrl() + QStringLiteral("/art/") + name + QStringLiteral(".png"); }

void SamplePanel::serveCatalogue()
{
    // The lists are fixed replies, serialized once here; only requests whose answer depends on a
    // parameter or on the time get a handler.
    panel_.setReply(QStringLiteral("get_vod_categories"), ScriptedResponse::json(listOf(category("1", "Sample films"))));
    json::array films;
    int number = 1;
    for (const Film& film : kFilms) {
        films.push_back(json::object{{"num", number++}, {"name", film.title}, {"stream_type", "movie"}, {"stream_id", film.id},
            {"stream_icon", toJsonString(artUrl(QStringLiteral("film-%1").arg(film.id)))}, {"rating", "7.5"}, {"added", "1767225600"},
            {"category_id", "1"}, {"container_extension", "mp4"}, {"year", film.year}});
    }
    panel_.setReply(QStringLiteral("get_vod_streams"), ScriptedResponse::json(listOf(films)));
    panel_.setHandler(QStringLiteral("get_vod_info"), [this](const RecordedRequest& request) {
        // A missing or non-numeric id turns into 0, which no film has, and so ends in the empty
        // array below.
        const int id = request.queryValue(QStringLiteral("vod_id")).value_or(QString()).toInt();
        for (const Film& film : kFilms) {
            if (film.id != id) continue;
            const QString poster = artUrl(QStringLiteral("film-%1").arg(film.id));
            return ScriptedResponse::json(serializeJson(json::object{
                {"info", json::object{{"name", film.title}, {"plot", film.plot}, {"movie_image", toJsonString(poster)}, {"releasedate", film.year},
                             {"duration_secs", 30}, {"duration", "00:00:30"}, {"genre", "Test"}}},
                {"movie_data", json::object{{"stream_id", film.id}, {"name", film.title}, {"container_extension", "mp4"}}}}));
        }
        return ScriptedResponse::json("[]");
    });

    panel_.setReply(QStringLiteral("get_series_categories"), ScriptedResponse::json(listOf(category("2", "Sample series"))));
    // The handler below copies this string, since it runs long after this function has returned.
    const QString cover = artUrl(QStringLiteral("series-%1").arg(kSeriesId));
    panel_.setReply(QStringLiteral("get_series"),
        ScriptedResponse::json(listOf(json::object{{"num", 1}, {"name", toJsonString(seriesTitle())}, {"series_id", kSeriesId},
            {"cover", toJsonString(cover)}, {"plot", "Two seasons of two episodes, each the sample clip."}, {"rating", "8"},
            {"last_modified", "1767225600"}, {"category_id", "2"}, {"releaseDate", "2025-01-01"}})));
    panel_.setHandler(QStringLiteral("get_series_info"), [cover](const RecordedRequest& request) {
        // An unknown series gets an empty array where a known one gets an object, as with the
        // films.
        if (request.queryValue(QStringLiteral("series_id")).value_or(QString()).toInt() != kSeriesId) return ScriptedResponse::json("[]");
        json::object episodes;
        json::array seasons;
        for (int season = 1; season <= kSeasons; ++season) {
            json::array list;
            for (int episode = 1; episode <= kEpisodesPerSeason; ++episode) {
                list.push_back(json::object{{"id", toJsonString(QString::number(episodeId(season, episode)))}, {"season", season}, {"episode_num", episode},
                    {"title", toJsonString(QStringLiteral("Season %1, episode %2").arg(season).arg(episode))}, {"container_extension", "mp4"},
                    {"info", json::object{{"duration_secs", 30}, {"plot", "The sample clip."}}}});
            }
            // Episodes are an object keyed by the season number as text ("1", "2"), not an array.
            // The list can be moved away because each season starts a new one.
            episodes[std::to_string(season)] = std::move(list);
            seasons.push_back(json::object{{"season_number", season}, {"name", toJsonString(QStringLiteral("Season %1").arg(season))},
                {"episode_count", kEpisodesPerSeason}, {"cover", toJsonString(cover)}});
        }
        return ScriptedResponse::json(serializeJson(json::object{{"seasons", seasons},
            {"info", json::object{{"name", toJsonString(seriesTitle())}, {"cover", toJsonString(cover)}, {"plot", "Two seasons of two episodes."},
                         {"genre", "Test"}, {"releaseDate", "2025-01-01"}}},
            {"episodes", episodes}}));
    });

    panel_.setReply(QStringLiteral("get_live_categories"), ScriptedResponse::json(listOf(category("3", "Sample channels"))));
    json::array channels;
    int position = 1;
    for (const Channel& channel : kChannels) {
        channels.push_back(json::object{{"num", position++}, {"name", channel.name}, {"stream_type", "live"}, {"stream_id", channel.id},
            {"stream_icon", toJsonString(artUrl(QStringLiteral("logo-%1").arg(channel.id)))}, {"epg_channel_id", channel.epgId},
            {"added", "1767225600"}, {"category_id", "3"}, {"tv_archive", 0}});
    }
    panel_.setReply(QStringLiteral("get_live_streams"), ScriptedResponse::json(listOf(channels)));
    // Half-hour programmes from the half hour before now, titles in base64
    // as panels send them.
    panel_.setHandler(QStringLiteral("get_short_epg"), [](const RecordedRequest& request) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Rounds down to the half hour and goes one further back: at second 37000 the current slot
        // began at 36000, so the first programme starts at 34200. The one on air is therefore the
        // second of the four, with two more to follow. The time is read at each request, so this
        // holds in a long run too.
        const qint64 first = now - now % 1800 - 1800;
        // Odd and even channel ids get different programmes: 3001 has offset 1 and takes titles 2
        // to 5, 3002 has offset 0 and takes 0 to 3.
        const int offset = request.queryValue(QStringLiteral("stream_id")).value_or(QString()).toInt() % 2;
        json::array listings;
        for (int i = 0; i < 4; ++i) {
            const QByteArray title = QByteArray(kProgrammes[(i + offset * 2) % std::size(kProgrammes)]).toBase64();
            const qint64 start = first + i * 1800;
            // Both timestamps are sent as text, and each programme stops exactly where the next
            // one starts, without a gap.
            listings.push_back(json::object{{"title", title.constData()}, {"description", QByteArray("A programme of the sample channel.").toBase64().constData()},
                {"start_timestamp", toJsonString(QString::number(start))}, {"stop_timestamp", toJsonString(QString::number(start + 1800))}});
        }
        return ScriptedResponse::json(serializeJson(json::object{{"epg_listings", listings}}));
    });
}

void SamplePanel::servePictures()
{
    // Registers each picture under the path that artUrl builds. The id goes in as the picture's
    // number and the title as its caption, so each entry has its own values for both.
    const auto serve = [this](const QString& name, int number, QSize size, const QString& caption) {
        server_.on(QStringLiteral("/art/%1.png").arg(name).toUtf8(), ScriptedResponse::text(generatedPicture(number, size, caption), 200, "image/png"));
    };
    for (const Film& film : kFilms) serve(QStringLiteral("film-%1").arg(film.id), film.id, QSize(300, 450), QString::fromUtf8(film.title));
    serve(QStringLiteral("series-%1").arg(kSeriesId), kSeriesId, QSize(300, 450), seriesTitle());
    // Logos are square, while the film and series posters are two to three.
    for (const Channel& channel : kChannels) serve(QStringLiteral("logo-%1").arg(channel.id), channel.id, QSize(200, 200), QString::fromUtf8(channel.name));
}

void SamplePanel::serveStreams(const QByteArray& clip, const QString& livePlaylistUrl)
{
    // The name and password become two path segments just as they are, without percent-encoding,
    // so they may hold only characters that a path can carry.
    const QByteArray credentials = kUsername.toUtf8() + '/' + kPassword.toUtf8();
    const ScriptedResponse media = ScriptedResponse::text(clip, 200, "video/mp4");
    // The ending has to match the container_extension in the catalogue, from which a client builds
    // this path. Films and episodes all share the one clip.
    for (const Film& film : kFilms) server_.on("/movie/" + credentials + '/' + QByteArray::number(film.id) + ".mp4", media);
    for (int season = 1; season <= kSeasons; ++season) {
        for (int episode = 1; episode <= kEpisodesPerSeason; ++episode) {
            // Uses the same episodeId as the series details, so season 1, episode 2 is listed as
            // 2112 and served as 2112.mp4.
            server_.on("/series/" + credentials + '/' + QByteArray::number(episodeId(season, episode)) + ".mp4", media);
        }
    }
    // Panels send their live streams wherever they are; here every channel
    // leads to the one looping test channel.
    for (const Channel& channel : kChannels) {
        ScriptedResponse moved = ScriptedResponse::statusOnly(302);
        // The channel id in the query lets a test tell which channel was opened although all lead
        // to one playlist. The "?" is added outright, so the playlist address must not bring a
        // query of its own.
        moved.withHeader("Location", livePlaylistUrl.toUtf8() + "?channel=" + QByteArray::number(channel.id));
        // Both endings redirect alike, whether a player asks for the transport stream or the
        // playlist.
        for (const char* ending : {".ts", ".m3u8"}) server_.on("/live/" + credentials + '/' + QByteArray::number(channel.id) + ending, moved);
    }
}

} // namespace tavelin::testing
