/*
 * Checks how the player page's parameters, a queue index and a locale become an online subtitle
 * query, and which languages that query asks for. Page-wide hints such as the database id describe
 * one film when the queue holds movies, but the whole show when it holds episodes, so they carry
 * over to later entries only for a series.
 */
#include "app/player/subtitles/subtitle_query.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

PlayerQueueItem entry(const char* id, const char* title, std::optional<int> year = std::nullopt, std::optional<std::int64_t> season = std::nullopt,
    std::optional<std::int64_t> episode = std::nullopt)
{
    PlayerQueueItem item;
    item.id = QString::fromUtf8(id);
    item.title = QString::fromUtf8(title);
    item.year = year;
    item.season = season;
    item.episode = episode;
    return item;
}

TEST(SubtitleQueryTest, ThePageHintsDescribeTheItemItOpenedOn)
{
    PlayerPageParams movies;
    movies.contentType = QStringLiteral("movie");
    movies.queue = {entry("1", "First Film", 1999), entry("2", "Second Film", 2004)};
    movies.startIndex = 0;
    movies.movieDbId = 603;
    movies.year = 1999;
    movies.cast = QStringLiteral("Keanu Reeves");

    PlayerPageParams episodes;
    episodes.contentType = QStringLiteral("series");
    episodes.queue = {entry("e1", "Pilot", std::nullopt, 1, 1), entry("e2", "Second", std::nullopt, 1, 2)};
    // An episode is searched by the show's title, with season and episode from its queue entry, so
    // its own title, such as Second, does not appear in the query.
    episodes.collectionTitle = QStringLiteral("A Show");
    episodes.movieDbId = 1399;
    episodes.year = 2011;

    PlayerPageParams channels;
    channels.contentType = QStringLiteral("live");
    channels.queue = {entry("c1", "News")};

    const QStringList german{QStringLiteral("de"), QStringLiteral("en")};
    struct Case {
        const char* name;
        // A reference: the rows point at the parameter objects above, which have to outlive the
        // table.
        const PlayerPageParams& params;
        int index;
        std::optional<SubtitleSearchQuery> expected;
    };
    // At index 1 the movie queue has moved past startIndex, so id 603 and the cast are dropped,
    // while title and year 2004 come from the entry. Index 2 lies just past the two entries and
    // gives no query.
    const QList<Case> cases{
        {"the movie opened", movies, 0, SubtitleSearchQuery{603, QStringLiteral("First Film"), 1999, QStringLiteral("Keanu Reeves"), {}, {}, german}},
        {"a later movie", movies, 1, SubtitleSearchQuery{std::nullopt, QStringLiteral("Second Film"), 2004, QString(), {}, {}, german}},
        {"an episode further on", episodes, 1, SubtitleSearchQuery{1399, QStringLiteral("A Show"), 2011, QString(), 1, 2, german}},
        {"a live channel", channels, 0, std::nullopt},
        {"outside the queue", movies, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(subtitleQueryFor(c.params, c.index, QStringLiteral("de_DE")), c.expected);
    }
}

TEST(SubtitleQueryTest, LanguagesAreTheInterfacesThenEnglish)
{
    struct Case {
        const char* locale;
        QStringList expected;
    };
    // The region is cut off after either separator, the old codes iw and in become he and id, and
    // English is not listed twice for an English locale. An empty locale leaves English alone.
    for (const Case& c : {Case{"tr_TR", {QStringLiteral("tr"), QStringLiteral("en")}}, Case{"en_US", {QStringLiteral("en")}},
             Case{"iw_IL", {QStringLiteral("he"), QStringLiteral("en")}}, Case{"in-ID", {QStringLiteral("id"), QStringLiteral("en")}},
             Case{"", {QStringLiteral("en")}}}) {
        EXPECT_EQ(onlineSubtitleLanguages(QString::fromUtf8(c.locale)), c.expected) << c.locale;
    }
}

} // namespace
} // namespace tavelin
