/*
 * Checks the stored JSON form of the catalog records, along with their equality, text forms and
 * copying. Most tests build a record or parse a short JSON text, pass it through toJson or
 * fromJson and compare the fields that come out. The larger round trips also go through
 * serializeJson and parseJson, so the written text is tested and not just the object tree. The
 * tests share small helpers but no state, so they can run in any order.
 */
#include "app/content/records/catalog_snapshot.h"
#include "app/content/records/epg_data.h"
#include "app/content/records/stream_type.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// The text must hold an object at its top level, because as_object accepts no other kind of value.
json::object parseObject(const char* text) { return parseJson(QByteArray(text)).as_object(); }

// A JSON object iterates in the order its members were inserted, so the result shows the order in
// which a writer added its keys.
std::vector<std::string> keysOf(const json::object& object)
{
    std::vector<std::string> keys;
    for (const auto& member : object) keys.emplace_back(member.key());
    return keys;
}

// The flag makes this a UTC instant, which is why the text of at(0) in TextForms ends in Z.
Instant at(std::int64_t millis) { return Instant::fromMillisecondsSinceEpoch(millis, true); }

TEST(ContentRecordsTest, StreamTypeWireTexts)
{
    struct Case {
        std::optional<QString> value;
        StreamType expected;
    };
    // Matching is exact. A capital letter or a leading space is enough to fall back to movie, just
    // as empty and absent values do.
    const std::vector<Case> cases = {
        {QStringLiteral("movie"), StreamType::movie}, {QStringLiteral("series"), StreamType::series},
        {QStringLiteral("live"), StreamType::live}, {QStringLiteral("Series"), StreamType::movie},
        {QStringLiteral(" live"), StreamType::movie}, {QString(), StreamType::movie}, {std::nullopt, StreamType::movie},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(streamTypeFromValue(c.value), c.expected) << c.value.value_or(QStringLiteral("<none>")).toStdString();
    }
    EXPECT_EQ(wireText(StreamType::live), QStringLiteral("live"));
    EXPECT_EQ(categoryTypeName(CategoryType::series), QStringLiteral("series"));
}

TEST(ContentRecordsTest, WritersUseTheFixedKeyOrderAndNullForAbsentFields)
{
    Movie movie;
    movie.streamId = QStringLiteral("7");
    movie.name = QStringLiteral("Dune");
    movie.added = at(1709317800000);
    movie.rating = 7.0;
    const json::object written = movie.toJson();
    // Comparing whole vectors makes the test fail when a key is moved, renamed, added or dropped.
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"streamId", "name", "added", "categoryId", "rating", "description", "icon",
                                   "cover", "releaseDate", "youtubeTrailer", "director", "actors", "cast", "genre", "coverBig",
                                   "containerExtension", "backdropPath", "tmdbId"}));
    // An unset optional field is written as null instead of being left out, so the key list does
    // not depend on which fields are filled.
    EXPECT_TRUE(written.at("containerExtension").is_null());
    EXPECT_TRUE(written.at("tmdbId").is_null());
    EXPECT_EQ(written.at("added").as_int64(), 1709317800000);
    // A whole rating such as 7.0 must stay a floating-point value in the JSON and not turn into
    // the integer 7.
    EXPECT_TRUE(written.at("rating").is_double());
    EXPECT_EQ(Movie::fromJson(written), movie);
    // The null written above has to come back as an absent value, not as an empty text.
    EXPECT_FALSE(Movie::fromJson(written).containerExtension.has_value());

    // Default-made records are enough from here on, since the writers put out their keys even when
    // nothing has been set.
    EXPECT_EQ(keysOf(Series().toJson()), (std::vector<std::string>{"seriesId", "name", "added", "categoryId", "description", "icon",
                                             "releaseDate", "youtubeTrailer", "director", "cast", "genre", "cover", "rating",
                                             "backdropPath", "seasonEpisodes"}));
    EXPECT_EQ(keysOf(Episode().toJson()), (std::vector<std::string>{"id", "title", "description", "thumbnailUrl", "videoUrl",
                                              "seasonNumber", "episodeNumber", "containerExtension", "durationSecs"}));
    EXPECT_EQ(keysOf(LiveStream().toJson()), (std::vector<std::string>{"name", "url", "iconUrl", "categoryId", "streamId", "tvArchive",
                                                 "tvArchiveDuration", "displayName", "channelId", "currentProgramme", "nextProgramme",
                                                 "todayProgrammes", "description", "language", "httpHeaders", "categoryIds"}));
    EXPECT_EQ(keysOf(TvProgrammeInfo().toJson()),
        (std::vector<std::string>{"title", "description", "category", "genre", "startTime", "stopTime", "language", "rating"}));
    EXPECT_EQ(keysOf(EpgData().toJson()), (std::vector<std::string>{"channelId", "channelName", "hasEpgData", "programs"}));
    EXPECT_EQ(keysOf(EpgProgram().toJson()), (std::vector<std::string>{"title", "description", "startTime", "endTime"}));
    EXPECT_EQ(keysOf(MediaCategory().toJson()), (std::vector<std::string>{"id", "name"}));
}

TEST(ContentRecordsTest, FullRecordsSurviveTheirStoredForm)
{
    Series series;
    series.seriesId = QStringLiteral("12");
    // Letters outside ASCII show that the text encoding holds through serializing and parsing.
    series.name = QStringLiteral(u"Çılgın Dizi");
    series.added = at(1530853152000);
    series.rating = 8.5;
    series.backdropPath = QStringLiteral("http://img/b.jpg");
    // Both episodes belong to season 2. One has a length of 2700 seconds and the other has none,
    // so the optional length is tested in both states.
    Episode first{QStringLiteral("101"), QStringLiteral("Pilot"), {}, {}, {}, 2, 1, QStringLiteral("mkv"), 2700};
    Episode second{QStringLiteral("102"), QStringLiteral("Two"), {}, {}, {}, 2, 2, QStringLiteral("mp4"), std::nullopt};
    // Season 2 goes in before season 1, so the check on the first key can tell a kept order from a
    // sorted one. Season 1 has no episodes and must still survive, which gives the expected size
    // of 2.
    series.seasonEpisodes.insertOrAssign(2, {first, second});
    series.seasonEpisodes.insertOrAssign(1, {});
    const Series back = Series::fromJson(parseJson(serializeJson(series.toJson())).as_object());
    EXPECT_EQ(back, series);
    ASSERT_EQ(back.seasonEpisodes.size(), 2);
    EXPECT_EQ(back.seasonEpisodes.begin()->first, 2); // the given season order, not sorted

    LiveStream live;
    live.name = QStringLiteral("News");
    live.url = QStringLiteral("http://h/s.m3u8");
    // This icon is present but empty, which is a different state from the absent icon seen in
    // StoredGuidesAndChannels.
    live.iconUrl = QString();
    live.streamId = QStringLiteral("55");
    live.tvArchive = 1;
    live.channelId = QStringLiteral("news.uk");
    TvProgrammeInfo now;
    now.title = QStringLiteral("Headlines");
    now.startTime = at(1709317800000);
    now.stopTime = at(1709319600000);
    live.currentProgramme = now;
    live.todayProgrammes = QList<TvProgrammeInfo>{now};
    live.httpHeaders = OrderedTextMap{{QStringLiteral("User-Agent"), QStringLiteral("VLC")}, {QStringLiteral("Referer"), QStringLiteral("x")}};
    live.categoryIds = {QStringLiteral("3"), QStringLiteral("9")};
    EXPECT_EQ(LiveStream::fromJson(parseJson(serializeJson(live.toJson())).as_object()), live);

    EpgData guide{QStringLiteral("news.uk"), QStringLiteral("News"), true,
        {EpgProgram{QStringLiteral("A"), std::nullopt, at(1000), at(2000)}}};
    const EpgData guideBack = EpgData::fromJson(guide.toJson());
    EXPECT_EQ(guideBack, guide);
    // Guide equality leaves the programmes out, so the line above would pass even if they were
    // lost. They need this comparison of their own.
    EXPECT_EQ(guideBack.programs, guide.programs);
}

// A stored film's pictures read back as stored; equal ones (a list's one
// picture standing for every picture) are kept once, not once per field.
TEST(ContentRecordsTest, EqualStoredPicturesAreReadOnce)
{
    struct Case {
        const char* stored;
        QString cover;
        QString coverBig;
        bool coverShared;
        bool coverBigShared;
    };
    const QString poster = QStringLiteral("http://img/p.jpg");
    // In the first row all three pictures are equal, so both covers share the icon's text. In the
    // second only coverBig equals the icon. In the third the number 7 reads as the text "7" but is
    // not shared with the icon, and null becomes an empty text. The fourth has no icon to share
    // with, so coverBig keeps its own text.
    const std::vector<Case> cases = {
        {R"({"icon": "http://img/p.jpg", "cover": "http://img/p.jpg", "coverBig": "http://img/p.jpg"})", poster, poster, true, true},
        {R"({"icon": "http://img/p.jpg", "cover": "http://img/c.jpg", "coverBig": "http://img/p.jpg"})", QStringLiteral("http://img/c.jpg"),
            poster, false, true},
        {R"({"icon": "7", "cover": 7, "coverBig": null})", QStringLiteral("7"), QString(), false, false},
        {R"({"cover": "", "coverBig": "http://img/p.jpg"})", QString(), poster, false, false},
    };
    for (const Case& c : cases) {
        const json::object stored = parseObject(c.stored);
        const Movie movie = Movie::fromJson(stored);
        EXPECT_EQ(movie.cover, c.cover) << c.stored;
        EXPECT_EQ(movie.coverBig, c.coverBig) << c.stored;
        // isSharedWith looks at the storage behind the two strings. Plain equality would also hold
        // for two separate copies and so could not show that the picture is kept once.
        EXPECT_EQ(movie.cover.isSharedWith(movie.icon), c.coverShared) << c.stored;
        EXPECT_EQ(movie.coverBig.isSharedWith(movie.icon), c.coverBigShared) << c.stored;
        // The same stored object is read as a series too, where only icon and cover are compared.
        const Series series = Series::fromJson(stored);
        EXPECT_EQ(series.cover, c.cover) << c.stored;
        EXPECT_EQ(series.cover.isSharedWith(series.icon), c.coverShared) << c.stored;
    }
}

TEST(ContentRecordsTest, LenientReadersOfStoredForms)
{
    // Every value here has an unexpected JSON type or is null. Numbers and booleans turn into text
    // for text fields, and digits inside text turn into numbers for number fields.
    const Movie numbers = Movie::fromJson(parseObject(R"({"streamId": 5, "categoryId": 12, "rating": "6.5", "added": "1709317800000",
        "name": true, "tmdbId": "77", "containerExtension": null})"));
    EXPECT_EQ(numbers.streamId, QStringLiteral("5"));
    EXPECT_EQ(numbers.categoryId, QStringLiteral("12"));
    EXPECT_EQ(numbers.rating, 6.5);
    EXPECT_EQ(numbers.added, at(1709317800000));
    EXPECT_EQ(numbers.name, QStringLiteral("true"));
    EXPECT_EQ(numbers.tmdbId, 77);
    EXPECT_FALSE(numbers.containerExtension);

    // An empty object is accepted and gives defaults. The category falls back to "0" while the
    // stream id stays empty, so the two must not be treated alike.
    const Movie empty = Movie::fromJson(json::object());
    EXPECT_EQ(empty.streamId, QString());
    EXPECT_EQ(empty.categoryId, QStringLiteral("0"));
    EXPECT_EQ(empty.added, at(0));
    EXPECT_EQ(empty.rating, 0);
    EXPECT_FALSE(empty.tmdbId);

    struct IntCase {
        const char* json;
        std::optional<std::int64_t> expected;
    };
    // Numbers lose their fraction towards zero: 12.9 gives 12 and -12.9 gives -12. Text may have
    // spaces around it but must be a whole number, so " 40 " gives 40 while "12.5" gives nothing.
    // Booleans and lists give nothing either.
    const std::vector<IntCase> ints = {
        {R"({"tmdbId": 12.9})", 12}, {R"({"tmdbId": -12.9})", -12}, {R"({"tmdbId": " 40 "})", 40},
        {R"({"tmdbId": "12.5"})", std::nullopt}, {R"({"tmdbId": true})", std::nullopt}, {R"({"tmdbId": [1]})", std::nullopt},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(Movie::fromJson(parseObject(c.json)).tmdbId, c.expected) << c.json;
    }
    // Rating and added are not optional, so unreadable text becomes zero or the epoch where tmdbId
    // would be absent.
    EXPECT_EQ(Movie::fromJson(parseObject(R"({"rating": "x"})")).rating, 0);
    EXPECT_EQ(Movie::fromJson(parseObject(R"({"added": "soon"})")).added, at(0));
    EXPECT_EQ(Movie::fromJson(parseObject(R"({"added": 1709317800000})")).added,
        Movie::fromJson(parseObject(R"({"added": "1709317800000"})")).added);
}

TEST(ContentRecordsTest, StoredSeasonsSkipNonNumericKeysAndLendTheirNumber)
{
    // The key "x" is no number, so its episodes are dropped with it. The null under "3" still
    // makes a season with an empty list, which leaves two seasons.
    const Series series = Series::fromJson(parseObject(R"({"seasonEpisodes": {
        "2": [{"id": "a"}, {"id": "b", "seasonNumber": 5}, 7],
        "x": [{"id": "c"}],
        "3": null}})"));
    ASSERT_EQ(series.seasonEpisodes.size(), 2);
    const QList<Episode>* two = series.seasonEpisodes.find(2);
    ASSERT_TRUE(two);
    // The stray 7 in the list is skipped, leaving the two objects.
    ASSERT_EQ(two->size(), 2);
    // Episode "a" names no season and takes 2 from its key, while "b" keeps the 5 it states
    // itself.
    EXPECT_EQ((*two)[0].seasonNumber, 2);
    EXPECT_EQ((*two)[1].seasonNumber, 5);
    const QList<Episode>* three = series.seasonEpisodes.find(3);
    ASSERT_TRUE(three);
    EXPECT_TRUE(three->isEmpty());
}

TEST(ContentRecordsTest, StoredGuidesAndChannels)
{
    struct FlagCase {
        const char* json;
        bool expected;
    };
    // Only a JSON true sets the flag. The text "true" and the number 1 count as false, unlike the
    // loose reading of number fields.
    for (const FlagCase& c : std::vector<FlagCase>{{R"({"hasEpgData": true})", true}, {R"({"hasEpgData": "true"})", false},
             {R"({"hasEpgData": 1})", false}, {R"({})", false}}) {
        EXPECT_EQ(EpgData::fromJson(parseObject(c.json)).hasEpgData, c.expected) << c.json;
    }
    const EpgData guide = EpgData::fromJson(parseObject(R"({"programs": [{"title": "A", "startTime": 1000}, "junk", {"endTime": "2000"}]})"));
    // The text "junk" is no programme and is skipped, so the object holding only an end time moves
    // up to index 1.
    ASSERT_EQ(guide.programs.size(), 2);
    EXPECT_EQ(guide.programs[0].startTime, at(1000));
    EXPECT_EQ(guide.programs[1].endTime, at(2000));

    const LiveStream channel = LiveStream::fromJson(parseObject(R"({"httpHeaders": {"X-Id": 5, "Referer": "r"},
        "categoryIds": [1, "2", null], "tvArchive": "1", "streamId": 44})"));
    ASSERT_TRUE(channel.httpHeaders);
    EXPECT_EQ(*channel.httpHeaders, (OrderedTextMap{{QStringLiteral("X-Id"), QStringLiteral("5")}, {QStringLiteral("Referer"), QStringLiteral("r")}}));
    // The number 1 becomes text and the null is dropped, so three stored entries give two ids.
    EXPECT_EQ(channel.categoryIds, (QStringList{"1", "2"}));
    EXPECT_EQ(channel.tvArchive, 1);
    EXPECT_EQ(channel.streamId, QStringLiteral("44"));
    // The primary category stays "0" even though categoryIds has entries.
    EXPECT_EQ(channel.categoryId, QStringLiteral("0"));
    EXPECT_FALSE(channel.iconUrl);
}

TEST(ContentRecordsTest, GuideEqualityIgnoresProgrammes)
{
    const EpgProgram a{QStringLiteral("A"), std::nullopt, at(1000), at(2000)};
    const EpgProgram b{QStringLiteral("B"), std::nullopt, at(1000), at(2000)};
    // The two programmes do differ, so the equality of the guides below comes from the guide's own
    // comparison.
    EXPECT_NE(a, b);
    EXPECT_EQ((EpgData{QStringLiteral("c"), QStringLiteral("n"), true, {a}}), (EpgData{QStringLiteral("c"), QStringLiteral("n"), true, {b}}));
    EXPECT_NE((EpgData{QStringLiteral("c"), QStringLiteral("n"), true, {a}}), (EpgData{QStringLiteral("c"), QStringLiteral("n"), false, {a}}));
}

TEST(ContentRecordsTest, TextForms)
{
    // The times are made from local fields and stored as UTC. The expected 18:05 - 19:30 therefore
    // shows that the range is turned back into local time, whatever zone the machine is in.
    const Instant start = *Instant::fromLocalFields(2024, 3, 1, 18, 5);
    const Instant stop = *Instant::fromLocalFields(2024, 3, 1, 19, 30);
    TvProgrammeInfo programme;
    programme.title = QStringLiteral("News");
    programme.startTime = start.toUtc();
    programme.stopTime = stop.toUtc();
    EXPECT_EQ(programme.toString(), QStringLiteral("TvProgrammeInfo(title: News, timeRange: 18:05 - 19:30, category: null)"));
    TvProgrammeInfo open;
    open.startTime = start;
    // One missing end is enough to make the whole range read "null", although the start is set.
    EXPECT_EQ(open.timeRange(), QStringLiteral("null"));

    const EpgProgram entry{QStringLiteral("A"), std::nullopt, at(0), std::nullopt};
    EXPECT_EQ(entry.toString(), QStringLiteral("EpgProgram(title: A, startTime: 1970-01-01T00:00:00.000Z, endTime: null)"));
    EXPECT_EQ((EpgData{QStringLiteral("c1"), QStringLiteral("One"), true, {entry}}).toString(),
        QStringLiteral("EpgData(channelId: c1, channelName: One, hasEpgData: true, programs: [EpgProgram(title: A, startTime: "
                       "1970-01-01T00:00:00.000Z, endTime: null)])"));

    LiveStream bare;
    bare.name = QStringLiteral("One");
    // Without guide data the whole guide block is left out. A missing stream id prints as null,
    // while an empty URL leaves nothing after its label.
    EXPECT_EQ(bare.toString(), QStringLiteral("LiveStream: One\n  URL: \n  Category: 0\n  Stream ID: null"));

    LiveStream guided = bare;
    guided.streamId = QStringLiteral("9");
    guided.channelId = QStringLiteral("one.uk");
    guided.currentProgramme = programme;
    // The text gives the number of today's programmes and not their titles, hence the 2 in the
    // expected output.
    guided.todayProgrammes = QList<TvProgrammeInfo>{programme, programme};
    EXPECT_EQ(guided.toString(), QStringLiteral("LiveStream: One\n  URL: \n  Category: 0\n  Stream ID: 9\n  TV Guide Data:\n"
                                                "    Channel ID: one.uk\n    Display Name: null\n    Current: News  (18:05 - 19:30)\n"
                                                "    Next: null\n    Today Programmes: 2\n    Language: null"));
}

TEST(ContentRecordsTest, SeriesCopyKeepsWhatIsNotGiven)
{
    Series series;
    series.seriesId = QStringLiteral("4");
    series.name = QStringLiteral("Old");
    series.genre = QStringLiteral("Drama");
    series.rating = 3;
    SeasonEpisodes seasons;
    // One default episode makes this map differ from the empty one in the source, so the last
    // check can tell the two apart.
    seasons.insertOrAssign(1, {Episode{}});
    // The arguments go by position: name first, rating sixth, seasons seventh. A nullopt keeps the
    // value the source has, which is how the genre stays "Drama".
    const Series copy = series.copyWith(QStringLiteral("New"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 9.5, seasons);
    EXPECT_EQ(copy.name, QStringLiteral("New"));
    EXPECT_EQ(copy.rating, 9.5);
    EXPECT_EQ(copy.seasonEpisodes, seasons);
    EXPECT_EQ(copy.genre, QStringLiteral("Drama"));
    EXPECT_EQ(copy.seriesId, QStringLiteral("4"));
    // copyWith must leave its source as it was.
    EXPECT_EQ(series.name, QStringLiteral("Old"));
    EXPECT_TRUE(series.seasonEpisodes.isEmpty());
}

} // namespace
} // namespace tavelin
