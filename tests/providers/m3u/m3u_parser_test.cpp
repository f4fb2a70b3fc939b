/*
 * Pins the rules of the playlist parser with small texts written into the code. Most rules sit in
 * a table of ParserCase entries, which one parameterised test feeds to parseM3u before handing the
 * result to the entry's own check. The parser collects title, groups and headers for an entry and
 * makes a channel once the address line comes, so many cases are about what carries over from line
 * to line. Separate tests cover the channel limit, large inputs and how PlaylistChannelsBuilder
 * settles clashing ids. The last ones fix the helpers for stream ids, category ids and titles on
 * their own.
 */
#include "app/core/errors.h"
#include "app/providers/m3u/m3u_parser.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavelin {
namespace {

// Its slug, "uncategorized", is also what categoryIdFor gives for a name with nothing usable in
// it.
const QString kDefault = QStringLiteral("Uncategorized");

// Gives a null string both when the channel has no headers at all and when only this one is
// absent; checks that must tell the two apart look at httpHeaders directly.
QString header(const LiveStream& channel, const QString& name)
{
    if (!channel.httpHeaders) return QString();
    const QString* value = channel.httpHeaders->find(name);
    return value ? *value : QString();
}

// One rule of the parser: a playlist text and the check on its result. The name becomes part of
// the test name unchanged, so it may hold only letters and digits and must not repeat. The text is
// a C string and ends at its first zero byte.
struct ParserCase {
    const char* name;
    const char* playlist;
    std::function<void(const M3uParseResult&, const QStringList& notes)> check;
};

class M3uParserCases : public ::testing::TestWithParam<ParserCase> {};

TEST_P(M3uParserCases, ParsesAsTheRulesSay)
{
    // The parser adds a note here for input it had to pass over, such as a header value with a
    // broken escape.
    QStringList notes;
    const M3uParseResult result = parseM3u(QByteArray(GetParam().playlist), kDefault, &notes);
    // A failed ASSERT inside a check returns only from the lambda, so nothing that relies on its
    // success may follow this call.
    GetParam().check(result, notes);
}

const ParserCase kCases[] = {
    {"AttributesLandInTheirFields",
        "#EXTM3U\n#EXTINF:-1 tvg-id=\"news.one\" tvg-name=\"News One\" tvg-logo=\"http://img/1.png\" group-title=\"News\",News 1 HD\r\n"
        "http://a.example/1\n",
        [](const M3uParseResult& r, const QStringList&) {
            ASSERT_EQ(r.channels.size(), 1);
            const LiveStream& c = r.channels[0];
            // The #EXTINF line ends in \r\n and the next one in \n; the carriage return must not
            // end up in the title.
            EXPECT_EQ(c.name, u"News 1 HD");
            EXPECT_EQ(c.url, u"http://a.example/1");
            EXPECT_EQ(c.iconUrl, QStringLiteral("http://img/1.png"));
            EXPECT_EQ(c.channelId, QStringLiteral("news.one"));
            EXPECT_EQ(c.displayName, QStringLiteral("News One"));
            EXPECT_EQ(c.categoryId, u"news");
            // The list is filled only when an entry names more than one group; a single group is
            // held in categoryId alone.
            EXPECT_TRUE(c.categoryIds.isEmpty());
            EXPECT_EQ(c.streamId, QString::number(stableStreamId(u"News 1 HD", u"http://a.example/1", u"news.one")));
            // No headers means an unset optional, not an empty set.
            EXPECT_FALSE(c.httpHeaders.has_value());
            ASSERT_EQ(r.categories.size(), 1);
            EXPECT_EQ(r.categories[0], (MediaCategory{QStringLiteral("news"), QStringLiteral("News")}));
            EXPECT_FALSE(r.looksLikeHls);
        }},
    {"TitleFallsBackToTvgNameThenChannelNumber",
        "#EXTM3U\n#EXTINF:-1,First\nhttp://a/1\n#EXTINF:-1 tvg-name=\"Second\",\nhttp://a/2\n#EXTINF:-1\nhttp://a/3\n",
        [](const M3uParseResult& r, const QStringList&) {
            ASSERT_EQ(r.channels.size(), 3);
            EXPECT_EQ(r.channels[0].name, u"First");
            EXPECT_EQ(r.channels[1].name, u"Second");
            // The number is the channel's place in the list, counted from 1.
            EXPECT_EQ(r.channels[2].name, u"Channel 3");
            // The id is made from the name before the substitution.
            EXPECT_EQ(r.channels[2].streamId, QString::number(stableStreamId(u"", u"http://a/3")));
        }},
    {"CommaInsideQuotesDoesNotStartTheTitle",
        "#EXTINF:-1 tvg-name=\"The Good, the Bad\" group-title=\"Films\",The Good, the Bad and the Ugly\nhttp://a/1\n",
        [](const M3uParseResult& r, const QStringList&) {
            ASSERT_EQ(r.channels.size(), 1);
            // The title starts after the first comma outside quotes and keeps the commas that
            // follow, including its own.
            EXPECT_EQ(r.channels[0].name, u"The Good, the Bad and the Ugly");
            EXPECT_EQ(r.channels[0].displayName, QStringLiteral("The Good, the Bad"));
        }},
    {"SameGuideIdAndUrlGetConsecutiveIds",
        "#EXTM3U\n#EXTINF:-1 tvg-id=\"x.tv\",A\nhttp://a/1\n#EXTINF:-1 tvg-id=\"x.tv\",B\nhttp://a/1\n",
        [](const M3uParseResult& r, const QStringList&) {
            ASSERT_EQ(r.channels.size(), 2);
            const qint64 first = r.channels[0].streamId->toLongLong();
            // With a guide id present the title does not enter the key, so A and B want the same
            // id although their names differ.
            EXPECT_EQ(first, stableStreamId(u"A", u"http://a/1", u"x.tv"));
            EXPECT_EQ(r.channels[1].streamId->toLongLong(), first + 1);
        }},
    {"SeveralGroupsGiveSeveralCategories",
        "#EXTINF:-1 group-title=\"Sports; News,Sports\",A\nhttp://a/1\n#EXTINF:-1 group-title=\"News\",B\nhttp://a/2\n",
        [](const M3uParseResult& r, const QStringList&) {
            ASSERT_EQ(r.channels.size(), 2);
            EXPECT_EQ(r.channels[0].categoryId, u"sports");
            // Semicolons and commas both separate groups, blanks around a part are cut, and the
            // second Sports is dropped. The first group also becomes categoryId.
            EXPECT_EQ(r.channels[0].categoryIds, (QStringList{QStringLiteral("sports"), QStringLiteral("news")}));
            EXPECT_EQ(r.channels[1].categoryId, u"news");
            EXPECT_TRUE(r.channels[1].categoryIds.isEmpty());
            // News is named by both channels but listed once, and the categories keep the order in
            // which they first appear.
            ASSERT_EQ(r.categories.size(), 2);
            EXPECT_EQ(r.categories[0].name, u"Sports");
            EXPECT_EQ(r.categories[1].name, u"News");
        }},
    {"NoGroupGoesToTheDefaultCategoryOnce",
        "#EXTINF:-1,A\nhttp://a/1\n#EXTINF:-1,B\nhttp://a/2\n",
        [](const M3uParseResult& r, const QStringList&) {
            ASSERT_EQ(r.channels.size(), 2);
            EXPECT_EQ(r.channels[1].categoryId, u"uncategorized");
            ASSERT_EQ(r.categories.size(), 1);
            EXPECT_EQ(r.categories[0], (MediaCategory{QStringLiteral("uncategorized"), kDefault}));
        }},
    {"LicensedEntryIsDroppedAndTheNextIsNot",
        "#EXTINF:-1 license_type=\"widevine\",Locked\nhttp://a/1\n#KODIPROP:inputstream.adaptive.license_key=abc\n"
        "#EXTINF:-1,Locked too\nhttp://a/2\n#EXTINF:-1,Open\nhttp://a/3\n",
        [](const M3uParseResult& r, const QStringList&) {
            // The first entry is locked by an attribute, the second by a #KODIPROP line that
            // stands before its #EXTINF. The mark must be forgotten with the entry it belongs to,
            // or Open would be dropped as well.
            ASSERT_EQ(r.channels.size(), 1);
            EXPECT_EQ(r.channels[0].name, u"Open");
        }},
    {"PipeSuffixSetsDecodedHeaders",
        "#EXTINF:-1,A\nhttp://a/1.m3u8|User-Agent=My%20Player&Referer=http://r.example/&Cookie=x\n",
        [](const M3uParseResult& r, const QStringList&) {
            ASSERT_EQ(r.channels.size(), 1);
            EXPECT_EQ(r.channels[0].url, u"http://a/1.m3u8");
            EXPECT_EQ(header(r.channels[0], QStringLiteral("User-Agent")), u"My Player");
            EXPECT_EQ(header(r.channels[0], QStringLiteral("Referer")), u"http://r.example/");
            // Three headers are given and two kept: Cookie is not taken over.
            EXPECT_EQ(r.channels[0].httpHeaders->size(), 2);
        }},
    {"BrokenEscapeCostsOnlyThatHeader",
        "#EXTINF:-1,A\nhttp://a/1|User-Agent=%zz&Referer=http://r/%41\n#EXTINF:-1,B\nhttp://a/2|Origin=%E2%82\n",
        [](const M3uParseResult& r, const QStringList& notes) {
            ASSERT_EQ(r.channels.size(), 2);
            // %zz is no hex pair, so the value is dropped whole while the Referer beside it
            // survives, with %41 decoded to A.
            EXPECT_EQ(header(r.channels[0], QStringLiteral("User-Agent")), QString());
            EXPECT_EQ(header(r.channels[0], QStringLiteral("Referer")), u"http://r/A");
            // %E2%82 is proper hex but a cut UTF-8 sequence. It was the only header, so the set
            // stays absent.
            EXPECT_FALSE(r.channels[1].httpHeaders.has_value());
            // One note for each of the two dropped values.
            EXPECT_EQ(notes.size(), 2);
        }},
    {"OptionsBeforeExtinfApplyAndLaterExtinfClearsGroup",
        "#EXTVLCOPT:http-user-agent=Early Agent\n#EXTINF:-1,A\n#EXTGRP:Kids\nhttp://a/1\n"
        "#EXTINF:-1,B\n#EXTGRP:Music\n#EXTINF:-1,C\nhttp://a/2\n",
        [](const M3uParseResult& r, const QStringList&) {
            ASSERT_EQ(r.channels.size(), 2);
            // An option line that comes before the #EXTINF is held for the entry that follows.
            EXPECT_EQ(header(r.channels[0], QStringLiteral("User-Agent")), u"Early Agent");
            EXPECT_EQ(r.channels[0].categoryId, u"kids");
            // B never gets an address. The next #EXTINF replaces it, and its Music group must go
            // with it, which is why C lands in the default category.
            EXPECT_EQ(r.channels[1].name, u"C");
            EXPECT_EQ(r.channels[1].categoryId, u"uncategorized");
        }},
    {"ExtgrpDoesNotReplaceGroupTitle",
        "#EXTINF:-1 group-title=\"Films\",A\n#EXTGRP:News\nhttp://a/1\n",
        [](const M3uParseResult& r, const QStringList&) {
            ASSERT_EQ(r.channels.size(), 1);
            // An attribute on the entry wins over the separate group line, even though that line
            // comes later.
            EXPECT_EQ(r.channels[0].categoryId, u"films");
        }},
    {"HeaderSourcesAndPrecedence",
        "#EXTINF:-1 user-agent=\"Plain\" http-user-agent=\"Http\" http-referer=\"R1\",A\n#EXTHTTP:{\"Origin\":\"http://o\",\"cookie\":\"c\",\"user_agent\":5}\n"
        "http://a/1\n"
        "#EXTINF:-1,B\n#EXTHTTP:{not json\n#EXT-X-KODIPROP:inputstream.adaptive.stream_headers=Referer=http%3A%2F%2Fk\nhttp://a/2\n",
        [](const M3uParseResult& r, const QStringList&) {
            ASSERT_EQ(r.channels.size(), 2);
            // #EXTHTTP comes after the attributes and replaces their value. The name user_agent is
            // matched to User-Agent, and the number 5 is taken as text.
            EXPECT_EQ(header(r.channels[0], QStringLiteral("User-Agent")), u"5");
            EXPECT_EQ(header(r.channels[0], QStringLiteral("Referer")), u"R1");
            EXPECT_EQ(header(r.channels[0], QStringLiteral("Origin")), u"http://o");
            // User-Agent, Referer and Origin; the cookie is left out here as well.
            EXPECT_EQ(r.channels[0].httpHeaders->size(), 3);
            // The broken JSON line costs neither the entry nor its other headers. #EXT-X-KODIPROP
            // is read as an option in spite of its manifest-like prefix, and its value is
            // percent-decoded.
            EXPECT_EQ(header(r.channels[1], QStringLiteral("Referer")), u"http://k");
        }},
    {"ControlCharactersNeverReachAHeader",
        "#EXTINF:-1,A\nhttp://a/1|User-Agent=Agent%0D%0AX-Injected:%201&Referer=%09%0A\n",
        [](const M3uParseResult& r, const QStringList&) {
            ASSERT_EQ(r.channels.size(), 1);
            // The line break hidden in %0D%0A is removed after decoding; left in, it would start a
            // header line of its own. The visible text behind it stays part of the value.
            EXPECT_EQ(header(r.channels[0], QStringLiteral("User-Agent")), u"AgentX-Injected: 1");
            // The Referer consists of control characters only, so nothing remains and it is not
            // set.
            EXPECT_EQ(r.channels[0].httpHeaders->size(), 1);
        }},
    {"GuideUrlFromHeader",
        "#EXTM3U url-tvg=\"http://old/epg.xml\" x-tvg-url=\" http://a/epg.xml.gz , http://b/epg.xml\"\n#EXTM3U x-tvg-url=\"\"\n",
        [](const M3uParseResult& r, const QStringList&) {
            // x-tvg-url wins over url-tvg, and of its two addresses the first is taken with the
            // blanks cut. The empty attribute in the second header line does not wipe what was
            // found.
            EXPECT_EQ(r.guideUrl, QStringLiteral("http://a/epg.xml.gz"));
            EXPECT_TRUE(r.channels.isEmpty());
        }},
    {"UrlTvgOnlyWithoutXTvgUrl",
        "#EXTM3U url-tvg=\"http://old/epg.xml\"\n",
        [](const M3uParseResult& r, const QStringList&) { EXPECT_EQ(r.guideUrl, QStringLiteral("http://old/epg.xml")); }},
    {"ManifestTagBeforeChannelsLooksLikeHls",
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:-1,A\nhttp://a/1\n",
        [](const M3uParseResult& r, const QStringList&) {
            // A manifest tag before the first channel marks the whole text as a stream manifest
            // and ends the parse, so the entry after it makes no channel.
            EXPECT_TRUE(r.looksLikeHls);
            EXPECT_TRUE(r.channels.isEmpty());
        }},
    {"ManifestTagAfterChannelsStopsWithoutHls",
        "#EXTINF:-1,A\nhttp://a/1\n#EXT-X-ENDLIST\n#EXTINF:-1,B\nhttp://a/2\n",
        [](const M3uParseResult& r, const QStringList&) {
            // Once a channel exists the same kind of tag only ends the parse: A is kept, B is not
            // read, and the text is not taken for a manifest.
            EXPECT_FALSE(r.looksLikeHls);
            EXPECT_EQ(r.channels.size(), 1);
        }},
    {"AddressWithoutExtinfIsNoChannel",
        "http://a/1\nhttp://a/2\n# comment\n",
        [](const M3uParseResult& r, const QStringList&) { EXPECT_TRUE(r.channels.isEmpty()); }},
    {"ByteOrderMarkAndUnicodeBlanksAreNotText",
        "\xEF\xBB\xBF#EXTM3U url-tvg=\"http://g/e.xml\"\n\xC2\xA0#EXTINF:-1 group-title=\"\xE3\x80\x80Haber\xE2\x80\xA8\",\xE2\x80\x83Kanal \xC3\x96\xC2\x85\n"
        "\thttp://a/\xC3\xA7\xC2\xA0\r\n",
        [](const M3uParseResult& r, const QStringList&) {
            // If the byte order mark stayed, the first line would not begin with #EXTM3U and the
            // guide address would be lost.
            EXPECT_EQ(r.guideUrl, QStringLiteral("http://g/e.xml"));
            ASSERT_EQ(r.channels.size(), 1);
            // Multi-byte blanks are cut at both ends, but the plain space inside the title stays.
            EXPECT_EQ(r.channels[0].name, QStringLiteral("Kanal Ö"));
            EXPECT_EQ(r.channels[0].url, QStringLiteral("http://a/ç"));
            EXPECT_EQ(r.channels[0].categoryId, u"haber");
            // The id is made from the cleaned texts, so stray blanks in a provider's file do not
            // change it.
            EXPECT_EQ(r.channels[0].streamId, QString::number(stableStreamId(QStringLiteral("Kanal Ö"), QStringLiteral("http://a/ç"))));
        }},
    {"MalformedBytesReadAsReplacementCharacters",
        "#EXTINF:-1 tvg-name=\"caf\xE9\",Caf\xE9 \xE2\x82\nhttp://a/\xFF\n",
        [](const M3uParseResult& r, const QStringList&) {
            ASSERT_EQ(r.channels.size(), 1);
            // The two bytes of the cut sequence give one replacement character each, while the
            // entry itself is kept.
            EXPECT_EQ(r.channels[0].name, QStringLiteral("Caf\uFFFD \uFFFD\uFFFD"));
            EXPECT_EQ(r.channels[0].displayName, QStringLiteral("caf\uFFFD"));
            EXPECT_EQ(r.channels[0].url, QStringLiteral("http://a/\uFFFD"));
        }},
    // Shorter than "#EXTINF": a search for it must not be sized by a count of it.
    {"EmptyBody", "", [](const M3uParseResult& r, const QStringList&) { EXPECT_TRUE(r.channels.isEmpty()); }},
    {"EmptyJsonObject", "{}", [](const M3uParseResult& r, const QStringList&) { EXPECT_TRUE(r.channels.isEmpty()); }},
    {"JsonNull", "null", [](const M3uParseResult& r, const QStringList&) { EXPECT_TRUE(r.channels.isEmpty()); }},
    {"CutHeader", "#EXTM3", [](const M3uParseResult& r, const QStringList&) { EXPECT_TRUE(r.channels.isEmpty()); }},
};

// The case name goes into the test name as it is, without the clean-up done for the fixture paths.
INSTANTIATE_TEST_SUITE_P(Playlists, M3uParserCases, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<ParserCase>& info) { return std::string(info.param.name); });

TEST(M3uParserLimits, MoreChannelsThanTheLimitFailTheParse)
{
    const QByteArray three = "#EXTM3U\n#EXTINF:-1,A\nhttp://a/1\n#EXTINF:-1,B\nhttp://a/2\n#EXTINF:-1,C\nhttp://a/3\n";
    // Exactly as many channels as the limit allows still pass.
    EXPECT_EQ(parseM3u(three, kDefault, nullptr, 3).channels.size(), 3);
    try {
        // One channel too many throws instead of returning a shortened list, so a caller cannot
        // mistake a part for the whole.
        parseM3u(three + "#EXTINF:-1,D\nhttp://a/4\n", kDefault, nullptr, 3);
        ADD_FAILURE() << "a fourth channel passed a limit of three";
    } catch (const AppError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Playlist too large (over 3 channels)"));
    }
    // The limit is on channels, not on entries that make none.
    EXPECT_EQ(parseM3u(three + "#EXTINF:-1 license_type=\"x\",D\nhttp://a/4\n", kDefault, nullptr, 3).channels.size(), 3);
}

TEST(M3uParserLimits, ManyEntriesWantingOneIdTakeTheNextFreeOnes)
{
    QByteArray text = "#EXTM3U\n";
    constexpr int kEntries = 50000;
    // All entries share guide id and address and so want one id. A search that began again at the
    // wanted number each time would take about 1.25 billion steps for 50000 entries.
    for (int i = 0; i < kEntries; ++i) text += "#EXTINF:-1 tvg-id=\"same\",Same\nhttp://same.example/live\n";
    const M3uParseResult result = parseM3u(text, kDefault);
    ASSERT_EQ(result.channels.size(), kEntries);
    const std::int64_t first = stableStreamId(u"Same", u"http://same.example/live", u"same");
    // Samples every 4999th channel: each must hold the first id plus its own position.
    for (int i = 0; i < kEntries; i += 4999) EXPECT_EQ(result.channels.streamId(i), first + i);
    // The last channel sits 49999 above the wanted number and must still be found by its id.
    EXPECT_EQ(result.channels.indexOfStreamId(QString::number(first + kEntries - 1)), kEntries - 1);
}

TEST(M3uParserLimits, AGroupOfManyPartsKeepsEachOnceInOrder)
{
    // 300 000 parts in one group-title (2.3 MB), each named twice.
    constexpr int kParts = 300000;
    QByteArray group;
    group.reserve(kParts * 16);
    // Separators alternate between comma and semicolon, so both are put to work at full size.
    for (int i = 0; i < kParts; ++i) group += "g" + QByteArray::number(i) + (i % 2 ? ";" : ",");
    // Adds 300 repeats in upper case. G1000 has the same slug as g1000, so none of them may add a
    // group.
    for (int i = 0; i < kParts; i += 1000) group += "G" + QByteArray::number(i) + ';';
    const M3uParseResult result = parseM3u("#EXTM3U\n#EXTINF:-1 group-title=\"" + group + "\",A\nhttp://a/1\n", kDefault);
    ASSERT_EQ(result.channels.size(), 1);
    const QStringList ids = result.channels[0].categoryIds;
    // The count stays at 300000 with the repeats in the text, which shows they were recognised.
    ASSERT_EQ(ids.size(), kParts);
    for (int i = 0; i < kParts; i += 7919) EXPECT_EQ(ids[i], QStringLiteral("g") + QString::number(i));
    EXPECT_EQ(result.categories.size(), kParts);
    // A repeat in another case keeps the name it was first given.
    EXPECT_EQ(result.categories[1000].name, u"g1000");
}

// The ids of a playlist as the builder settles them: each channel takes the
// first id from its own upward that no earlier channel holds, also where runs
// of taken ids meet.
TEST(PlaylistChannelsBuilder, StreamIdsTakeTheFirstFreeNumberInChannelOrder)
{
    // Each pair holds the wanted ids and the ids given. In the third, 105 is taken first, five of
    // the six 100s fill 100 to 104, the sixth has to jump over 105 to 106, and the final 104 gets
    // 107. In the fourth, 199 runs into 200 and goes on at 201, while 198 is still free.
    const std::vector<std::pair<std::vector<std::int64_t>, std::vector<std::int64_t>>> cases = {
        {{100, 100, 100}, {100, 101, 102}},
        {{100, 101, 100, 102, 100}, {100, 101, 102, 103, 104}},
        {{105, 100, 100, 100, 100, 100, 100, 104}, {105, 100, 101, 102, 103, 104, 106, 107}},
        {{200, 199, 199, 199, 198}, {200, 199, 201, 202, 198}},
    };
    for (const auto& [wanted, given] : cases) {
        // Channels refer to stretches of this text instead of holding copies: bytes 0 to 4 are the
        // name, 5 to 15 the address. The spans must be made from pointers into builder.text().
        PlaylistChannelsBuilder builder(QByteArray("name http://a/1"));
        // The returned number stands for the whole set of groups, so the channels of a case can
        // share it.
        const std::uint32_t groups = builder.groupIds({QStringLiteral("uncategorized")});
        for (const std::int64_t id : wanted) {
            PlaylistChannelsBuilder::Channel channel;
            channel.name = builder.spanOf(builder.text().constData(), builder.text().constData() + 4);
            channel.url = builder.spanOf(builder.text().constData() + 5, builder.text().constData() + 15);
            channel.groups = groups;
            builder.add(channel, id);
        }
        const PlaylistChannels channels = builder.finish();
        ASSERT_EQ(channels.size(), static_cast<qsizetype>(given.size()));
        for (std::size_t i = 0; i < given.size(); ++i) {
            EXPECT_EQ(channels.streamId(static_cast<qsizetype>(i)), given[i]) << "channel " << i;
            // The lookup must know the id that was given, not the one that was wanted, so each
            // number leads back to its own channel.
            EXPECT_EQ(channels.indexOfStreamId(QString::number(given[i])), static_cast<qsizetype>(i));
        }
        EXPECT_EQ(channels.at(0).name, u"name");
        EXPECT_EQ(channels.at(0).url, u"http://a/1");
    }
    PlaylistChannelsBuilder builder(QByteArray("x"));
    PlaylistChannelsBuilder::Channel channel;
    channel.groups = builder.groupIds({QStringLiteral("uncategorized")});
    // Name and address are left unset on purpose: the check at the end expects the numbered name
    // in place of the empty one.
    builder.add(channel, 1000000007);
    const PlaylistChannels one = builder.finish();
    // Only the id as the channels write it finds the channel.
    for (const char* text : {"1000000007 ", "01000000007", "+1000000007", "1000000008", "", "abc"}) {
        // A lenient number parse would accept the trailing blank, the leading zero and the plus
        // sign and then find the channel.
        EXPECT_FALSE(one.indexOfStreamId(QString::fromLatin1(text)).has_value()) << text;
    }
    EXPECT_EQ(one.at(0).name, u"Channel 1");
}

// The parser tests above call stableStreamId themselves and would follow a change in it unnoticed;
// these fixed numbers would not.
TEST(StableStreamId, IsPinnedAndTenDigits)
{
    // Values of FNV-1a 64 over the UTF-8 key, computed independently.
    EXPECT_EQ(stableStreamId(u"News", u"http://a.example/1"), 1649143598);
    // The guide id takes the place of the name in the key, so the first argument has no effect
    // here.
    EXPECT_EQ(stableStreamId(u"ignored", u"http://a.example/1", u"news.one"), 1194322802);
    EXPECT_EQ(stableStreamId(QStringLiteral("Ünïcode"), QStringLiteral("http://ä.example/ç")), 1445301638);
}

TEST(CategoryIdFor, SlugsAndHashes)
{
    // Letters are lowered, other characters between words become one underscore, and those at the
    // ends vanish; if nothing is left, as with ***, the default slug is used. Letters outside
    // ASCII cannot stay in the slug, so a hash is added to keep such names apart, behind a g when
    // no ASCII letter remains.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  Sports HD  "), QStringLiteral("sports_hd")},
        {QStringLiteral("--News!!"), QStringLiteral("news")},
        {QStringLiteral("***"), QStringLiteral("uncategorized")},
        {QString(), QStringLiteral("uncategorized")},
        {QStringLiteral("Новости"), QStringLiteral("g_4b238803")},
        {QStringLiteral("Spor Kanalları"), QStringLiteral("spor_kanallar_fcc62c96")},
        {QStringLiteral("Çocuk"), QStringLiteral("ocuk_3f164614")},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(categoryIdFor(name), id) << name.toStdString();
    // Names that differ only in non-ASCII letters stay apart.
    EXPECT_NE(categoryIdFor(u"Çocuk"), categoryIdFor(u"Öocuk"));
}

TEST(ExtinfTitle, QuotesAndCommas)
{
    EXPECT_EQ(extinfTitle(u"#EXTINF:-1 a=\"x,y\",Title"), QStringLiteral("Title"));
    // The quote is never closed. The comma inside it then counts after all, so the title becomes y
    // instead of being lost.
    EXPECT_EQ(extinfTitle(u"#EXTINF:-1 a=\"x,y"), QStringLiteral("y"));
    // Without a comma there is no title, which is reported as no value and not as an empty title.
    EXPECT_EQ(extinfTitle(u"#EXTINF:-1"), std::nullopt);
}

} // namespace
} // namespace tavelin
