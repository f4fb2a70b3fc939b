/*
 * Runs subtitle search and download through the use cases, repository and API against a fake
 * service, and checks the requests sent as well as the results. A search turns a query into one
 * JSON request and keeps the usable hits of the reply. A download turns the reply's text into
 * cues, refuses it beyond fixed limits and keeps the eight results used last, so a repeated
 * download may send no request. Failures come back as a short message while the repository logs
 * the cause, so tests look at both.
 */
#include "app/player/subtitles/online_subtitle_use_cases.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/backend_standin/standin_subtitles.h"
#include "tests/support/recording_crash_reporter.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::LogCapture;
using testing::runTask;
using testing::StandinCall;
using testing::StandinReply;

// Cue n, counted from 0, starts at second n % 3000 and lasts half a second, so the minutes stay at
// two digits: n = 3000 starts at 00:00:00 again. The numbering goes on, and large counts still
// give that many cues.
QByteArray srtOf(int cues)
{
    QByteArray text;
    for (int n = 0; n < cues; ++n) {
        const int at = n % 3000;
        text += QStringLiteral("%1\n00:%2:%3,000 --> 00:%2:%3,500\nLine %1\n\n")
                    .arg(n + 1)
                    .arg(at / 60, 2, 10, QChar(u'0'))
                    .arg(at % 60, 2, 10, QChar(u'0'))
                    .toUtf8();
    }
    return text;
}

OnlineSubtitle hit(const char* id, const char* language = "en")
{
    return OnlineSubtitle{QString::fromUtf8(id), QString::fromUtf8(language), QString::fromUtf8(language), QString(), false};
}

// The use cases over the real API and repository, against the service
// stand-in with its subtitle catalogue.
class OnlineSubtitlesTest : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        signIn();
        // The empty deleter lends the fixture's client without taking ownership. The client has to
        // outlive the API, which it does as a base member because this class's members are
        // destroyed first.
        api = std::make_shared<OnlineSubtitleApi>(std::shared_ptr<BackendClient>(client.get(), [](BackendClient*) {}));
        repository = std::make_shared<OnlineSubtitleRepository>(api, logger);
        search = std::make_unique<SearchOnlineSubtitles>(repository, logger);
        download = std::make_unique<DownloadOnlineSubtitle>(repository, logger);
    }

    QList<StandinCall> calls() const { return standin.calls(QStringLiteral("subtitles")); }
    // Counts the requests that reached the service, so a download answered from a kept copy adds
    // nothing.
    int downloadsOf(const QString& id) const
    {
        int count = 0;
        for (const StandinCall& call : calls()) {
            const auto& body = call.body.as_object();
            // The action is tested first because a search body has no id and at() would throw on
            // it.
            if (body.at("action") == json::value("download") && body.at("id") == json::value(toJsonString(id))) ++count;
        }
        return count;
    }
    // Scripts the function to answer every download with the given reply.
    void answerDownloads(StandinReply reply)
    {
        // The handler ignores the action, so searches get this reply as well, which the search
        // failure test relies on. It holds its own copy of the reply.
        standin.onFunction(QStringLiteral("subtitles"), [reply](const StandinCall&) { return reply; });
    }

    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<OnlineSubtitleApi> api;
    std::shared_ptr<OnlineSubtitleRepository> repository;
    std::unique_ptr<SearchOnlineSubtitles> search;
    std::unique_ptr<DownloadOnlineSubtitle> download;
};

TEST_F(OnlineSubtitlesTest, SearchBodiesNameOnlyWhatTheQueryHas)
{
    struct Case {
        const char* name;
        SubtitleSearchQuery query;
        const char* body;
    };
    // Texts are trimmed, and one that is blank or unset leaves its member out. The languages are
    // sent even as an empty list.
    const QList<Case> cases{
        {"every field", {603, QStringLiteral("  The Matrix "), 1999, QStringLiteral(" Keanu Reeves "), 1, 2, {QStringLiteral("tr"), QStringLiteral("en")}},
            R"({"action":"search","tmdbId":603,"title":"The Matrix","year":1999,"cast":"Keanu Reeves","season":1,"episode":2,"languages":["tr","en"],"allLanguages":true})"},
        {"id without title or cast", {603, QString(), std::nullopt, QStringLiteral("   "), std::nullopt, std::nullopt, {QStringLiteral("en")}},
            R"({"action":"search","tmdbId":603,"languages":["en"],"allLanguages":true})"},
        {"title only", {std::nullopt, QStringLiteral("Night of the Test"), std::nullopt, QString(), std::nullopt, std::nullopt, {}},
            R"({"action":"search","title":"Night of the Test","languages":[],"allLanguages":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = calls().size();
        const auto result = runTask(search->call(c.query));
        ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
        // The catalogue is returned whole for these queries, so equal sizes show that no hit was
        // lost.
        EXPECT_EQ(result.value()->size(), testing::standinSubtitleCatalogue().size());
        ASSERT_EQ(calls().size(), before + 1);
        // The stand-in keeps the body as it arrived, members in their order.
        EXPECT_EQ(serializeJson(calls().last().body), QByteArray(c.body));
    }

    // Nothing to search by: no request, no hits.
    for (const std::optional<SubtitleSearchQuery>& unusable :
        {std::optional<SubtitleSearchQuery>(), std::optional(SubtitleSearchQuery{std::nullopt, QStringLiteral("   ")})}) {
        // An absent query and a blank title without an id both count as nothing to ask. That is a
        // success with an empty list, not a failure.
        const auto result = runTask(search->call(unusable));
        ASSERT_TRUE(result.isSuccess());
        EXPECT_TRUE(result.value()->isEmpty());
    }
    // One request for each case above, none for the two unusable queries.
    EXPECT_EQ(calls().size(), cases.size());
}

TEST_F(OnlineSubtitlesTest, SearchRepliesKeepTheUsableHits)
{
    // Entries without a text id are dropped: the numeric 7, the bare string c and the one with no
    // id. Other fields are read loosely: the language 12 becomes text, an absent or null label
    // takes the language, and the text true does not count as a set flag.
    standin.onFunction(QStringLiteral("subtitles"), [](const StandinCall&) {
        return StandinReply::text(QByteArray(R"({"subtitles":[
            {"id":"a","language":"en","label":"English","release":"Web.1080p","hearingImpaired":true},
            {"id":"b","language":"pt-BR"},
            {"id":7,"language":"de"},
            "c",
            {"language":"fr"},
            {"id":"d","language":12,"label":null,"hearingImpaired":"true"},
            {"id":"e"}
        ]})"), "application/json");
    });
    const auto result = runTask(search->call(SubtitleSearchQuery{603}));
    ASSERT_TRUE(result.isSuccess());
    const QList<OnlineSubtitle> expected{
        {QStringLiteral("a"), QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("Web.1080p"), true},
        {QStringLiteral("b"), QStringLiteral("pt-BR"), QStringLiteral("pt-BR"), QString(), false},
        {QStringLiteral("d"), QStringLiteral("12"), QStringLiteral("12"), QString(), false},
        {QStringLiteral("e"), QString(), QString(), QString(), false},
    };
    EXPECT_EQ(*result.value(), expected);
}

TEST_F(OnlineSubtitlesTest, SearchFailuresAreLoggedAndReportedAsOne)
{
    struct Case {
        const char* name;
        StandinReply reply;
        const char* logged;
    };
    // A wrong shape, a wrong kind of document and an error status end in the same message for the
    // caller; the log line carries the difference.
    const QList<Case> cases{
        {"subtitles not a list", StandinReply::json(json::object{{"subtitles", json::object()}}), "Unexpected subtitle search response"},
        {"a list for a reply", StandinReply::text(R"([{"id":"a"}])", "application/json"), "Unexpected subtitle search response"},
        {"a page", StandinReply::text("<html>busy</html>", "text/html"), "Unexpected subtitle search response"},
        {"an error status", StandinReply::json(json::object{{"error", "provider down"}}, 502), "provider down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerDownloads(c.reply);
        // A new capture for each case starts empty, so the single line found belongs to this
        // search.
        LogCapture log;
        const auto result = runTask(search->call(SubtitleSearchQuery{603}));
        EXPECT_EQ(result.errorMessage(), QStringLiteral("Subtitle search failed"));
        const QStringList lines = log.linesContaining(QStringLiteral("Subtitle search failed: "));
        ASSERT_EQ(lines.size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(lines.first().contains(QString::fromUtf8(c.logged))) << lines.first().toStdString();
        EXPECT_TRUE(lines.first().contains(QStringLiteral("[@OnlineSubtitleRepository]"))) << lines.first().toStdString();
    }
}

TEST_F(OnlineSubtitlesTest, DownloadsComeBackAsCuesInTheirOwnEncoding)
{
    struct Case {
        const char* id;
        const char* language;
        const char* firstText;
    };
    // Plain UTF-8; UTF-8 with a byte-order mark, CRLF and tags; Latin-1.
    for (const Case& c : {Case{"os-en-1", "en", "English subtitle at 1"}, Case{"os-en-2", "en", "[MUSIC]\nEnglish (SDH) at 1"},
             Case{"os-fr-1", "fr", "Sous-titre fran\u00E7ais \u00E0 1"}, Case{"os-tr-1", "tr", "T\u00FCrk\u00E7e altyaz\u0131 1"}}) {
        SCOPED_TRACE(c.id);
        LogCapture log;
        const auto result = runTask(download->call(hit(c.id, c.language)));
        ASSERT_TRUE(result.isSuccess()) << log.lines().join(u'\n').toStdString();
        ASSERT_EQ(result.value()->size(), 30);
        EXPECT_EQ(result.value()->first(), (SubtitleCue{1s, 4s, QString::fromUtf8(c.firstText)}));
        // Checking the last start shows that the file was read to its end, not just its first cue.
        EXPECT_EQ(result.value()->last().start, 117s);
    }
    // The loop's last download was os-tr-1. Its label, release and hearing-impaired flag are not
    // sent.
    const auto body = calls().last().body;
    EXPECT_EQ(serializeJson(body), QByteArray(R"({"action":"download","id":"os-tr-1","language":"tr"})"));
}

TEST_F(OnlineSubtitlesTest, TheLastEightDownloadsAreKept)
{
    // File n has n cues, so the cue count tells which file came back.
    QList<testing::StandinSubtitleFile> files;
    for (int n = 1; n <= 9; ++n) {
        files.append({QStringLiteral("file-%1").arg(n), QStringLiteral("en"), QStringLiteral("English"), QString(), false, srtOf(n)});
    }
    testing::defineSubtitlesFunction(standin, files);
    const auto fetch = [this](int n) {
        const auto result = runTask(download->call(hit(qPrintable(QStringLiteral("file-%1").arg(n)))));
        EXPECT_TRUE(result.isSuccess()) << n;
        // A failed download counts as zero cues here, which fails the comparison without reading
        // an absent value.
        EXPECT_EQ(result.value().value_or(SubtitleCues()).size(), n);
    };

    fetch(1);
    fetch(1);
    EXPECT_EQ(downloadsOf(QStringLiteral("file-1")), 1);
    // Fills the kept set with files 1 to 8, file 1 being the oldest.
    for (int n = 2; n <= 8; ++n) fetch(n);
    // Using file 1 again makes file 2 the oldest: the ninth pushes out file 2.
    fetch(1);
    fetch(9);
    fetch(1);
    EXPECT_EQ(downloadsOf(QStringLiteral("file-1")), 1);
    fetch(2);
    EXPECT_EQ(downloadsOf(QStringLiteral("file-2")), 2);
    // Held now: 4 to 9, 1, 2. File 3 went out when file 2 came back; taking
    // it again pushes out file 4.
    fetch(3);
    EXPECT_EQ(downloadsOf(QStringLiteral("file-3")), 2);
    // Held now, from the oldest: 5 to 9, 1, 2, 3. File 5 is asked for before file 4 because
    // fetching 4 pushes out the oldest, which would otherwise be file 5.
    fetch(5);
    EXPECT_EQ(downloadsOf(QStringLiteral("file-5")), 1);
    fetch(4);
    EXPECT_EQ(downloadsOf(QStringLiteral("file-4")), 2);
}

TEST_F(OnlineSubtitlesTest, DownloadsOutsideTheLimitsAreRefused)
{
    const QByteArray oneCue = "1\n00:00:01,000 --> 00:00:02,000\nHi\n\n";
    struct Case {
        const char* name;
        StandinReply reply;
        // Empty when the download is expected to succeed.
        QString failure;
        QString logged; // empty: the repository logs nothing
    };
    // The length cases pad one valid cue with spaces to hit the limit exactly: 1500000 characters
    // pass, 1500001 do not. The 20001 generated cues take at most 48 characters each, about 960000
    // together, so the cue limit refuses them and not the length. A text without cues is refused
    // without a log line.
    const QList<Case> cases{
        {"just within the length", StandinReply::text(oneCue + QByteArray(1'500'000 - oneCue.size(), ' ')), QString(), QString()},
        {"one character over", StandinReply::text(oneCue + QByteArray(1'500'001 - oneCue.size(), ' ')), QStringLiteral("Subtitle is too large"),
            QStringLiteral("Subtitle rejected: 1500001 characters")},
        {"too many cues", StandinReply::text(srtOf(20'001)), QStringLiteral("Subtitle is too large"),
            QStringLiteral("Subtitle rejected: more than 20000 cues")},
        {"as many cues as allowed", StandinReply::text(srtOf(20'000)), QString(), QString()},
        {"no timing lines", StandinReply::text("Hello\nthere\n"), QStringLiteral("Subtitle is empty"), QString()},
        {"not a text", StandinReply::json(json::object{{"srt", "1"}}), QStringLiteral("Subtitle download failed"),
            QStringLiteral("Subtitle download failed: FormatException: Unexpected subtitle download response")},
        {"not UTF-8 and not said otherwise", StandinReply::text("1\n00:00:01,000 --> 00:00:02,000\n\xE9t\xE9\n"),
            QStringLiteral("Subtitle download failed"), QStringLiteral("Subtitle download failed: ")},
        {"unknown id", StandinReply::json(json::object{{"error", "Subtitle not found"}}, 404), QStringLiteral("Subtitle download failed"),
            QStringLiteral("Subtitle download failed: ")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerDownloads(c.reply);
        LogCapture log;
        // Each case needs a new id, because the result of an accepted download is kept and would
        // answer the next case without a request.
        const auto result = runTask(download->call(hit(qPrintable(QStringLiteral("limit-%1").arg(++n)))));
        EXPECT_EQ(result.errorMessage(), c.failure);
        const QStringList lines = log.linesContaining(QStringLiteral("[@OnlineSubtitleRepository]"));
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines.first().contains(c.logged)) << lines.first().toStdString();
        }
    }
    // A refused file is not kept: asking again asks the service again.
    answerDownloads(StandinReply::text(oneCue));
    // This id was refused above for being one character too long; a kept refusal would fail here
    // again.
    EXPECT_TRUE(runTask(download->call(hit("limit-2"))).isSuccess());

    EXPECT_EQ(runTask(download->call(std::nullopt)).errorMessage(), QStringLiteral("Subtitle is required"));
}

} // namespace
} // namespace tavelin
