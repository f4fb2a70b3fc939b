/*
 * Follows Xtream guide data from a raw listing to the stored cache entry. The base64 decoder is
 * tried alone first, then inside listings that become programmes, singly and as the guide of one
 * channel. The later tests go the other way, writing listings as key maps and a cache entry as
 * JSON, and read the entry back. Times built by utc() lie on one day, so they differ by hour and
 * minute alone.
 */
#include "app/content/records/cached_epg_data.h"
#include "app/content/records/xtream_guide_records.h"
#include "app/core/errors.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// The optional is dereferenced unchecked, so h and mi must form a real time of day.
Instant utc(int h, int mi = 0) { return *Instant::fromUtcFields(2024, 3, 1, h, mi); }

QString base64(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }
// Takes raw bytes because a QString could not carry the invalid UTF-8 that one case needs.
QString base64Bytes(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

TEST(DecodeBase64Text, DecodesOnlyWhatReadsAsEncodedText)
{
    const QString sentence = QStringLiteral("Evening news with the weather");
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::optional<QString> expected;
    };
    // Decoded text that fails a check is given up, and the input comes back still encoded. Blanks
    // go both around the encoded text and inside the decoded one: "  Haberler " gives "Haberler".
    // The case with the nine ASCII symbols is half letters, half symbols, and is accepted; stars
    // and notes with nothing but blanks between them are not.
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"empty", QString(), std::nullopt},
        {"blank stays as it was", QStringLiteral("   "), QStringLiteral("   ")},
        {"a sentence", base64(sentence), sentence},
        {"surrounding blanks are dropped", QStringLiteral("  ") + base64(QStringLiteral("  Haberler ")) + QStringLiteral("\n"), QStringLiteral("Haberler")},
        {"Turkish and Cyrillic", base64(QStringLiteral("Gündem · Новости")), QStringLiteral("Gündem · Новости")},
        // Short words without a base64 hint are never tried, though "News" is valid base64.
        {"short word", QStringLiteral("News"), QStringLiteral("News")},
        {"digits and a blank: tried, not base64", QStringLiteral("Sport 2024"), QStringLiteral("Sport 2024")},
        {"not ASCII", QStringLiteral("Çocuk kuşağı için"), QStringLiteral("Çocuk kuşağı için")},
        {"bytes that are not UTF-8", base64Bytes("Caf\xe9 au lait!"), base64Bytes("Caf\xe9 au lait!")},
        {"a control character", base64Bytes("News\x01 at nine"), base64Bytes("News\x01 at nine")},
        {"a replacement character", base64(QStringLiteral("News \uFFFD at nine")), base64(QStringLiteral("News \uFFFD at nine"))},
        {"mostly symbols", base64(QStringLiteral("★★★★ ♪♪♪ ©®")), base64(QStringLiteral("★★★★ ♪♪♪ ©®"))},
        {"tabs and line feeds are fine", base64(QStringLiteral("Line one\n\tLine two")), QStringLiteral("Line one\n\tLine two")},
        {"the nine ASCII symbols count", base64(QStringLiteral("a+b=c<d>e^f`g|h~i$")), QStringLiteral("a+b=c<d>e^f`g|h~i$")},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeBase64Text(c.text), c.expected) << c.name;
}

TEST(GuideListings, BecomeProgrammesWithTheirTimesAndTexts)
{
    // Five different times, so that the result tells which field was used: 18:01 can come from
    // start_timestamp alone, 18:59 from stop_timestamp alone.
    XtreamEpgListing listing;
    listing.title = base64(QStringLiteral("Evening news tonight"));
    listing.description = base64(QStringLiteral("Headlines, sport and the weather"));
    listing.start = utc(18);
    listing.end = utc(19);
    listing.stop = utc(19, 5);
    listing.start_timestamp = utc(18, 1);
    listing.stop_timestamp = utc(18, 59);
    const EpgProgram full = *listingToProgramme(listing);
    EXPECT_EQ(full.title, QStringLiteral("Evening news tonight"));
    EXPECT_EQ(full.description, QStringLiteral("Headlines, sport and the weather"));
    EXPECT_EQ(full.startTime, utc(18, 1));
    EXPECT_EQ(full.endTime, utc(18, 59));

    // Without the timestamps: start, then end, then stop.
    listing.start_timestamp.reset();
    listing.stop_timestamp.reset();
    EXPECT_EQ(listingToProgramme(listing)->startTime, utc(18));
    EXPECT_EQ(listingToProgramme(listing)->endTime, utc(19));
    listing.end.reset();
    EXPECT_EQ(listingToProgramme(listing)->endTime, utc(19, 5));

    // An empty title still makes a programme; an empty description none.
    listing.title = QString();
    listing.description = QString();
    EXPECT_EQ(listingToProgramme(listing)->title, QString());
    EXPECT_FALSE(listingToProgramme(listing)->description);
    // Absent is not the same as empty: without a title the result itself is empty, so callers must
    // test it before they dereference it.
    listing.title.reset();
    EXPECT_FALSE(listingToProgramme(listing));

    // A table entry ends at stop_timestamp, else end (never the short guide's stop).
    XtreamDataTableEntry entry;
    entry.title = QStringLiteral("News");
    entry.end = utc(19);
    EXPECT_EQ(tableEntryToProgramme(entry)->endTime, utc(19));
    entry.stop_timestamp = utc(19, 30);
    EXPECT_EQ(tableEntryToProgramme(entry)->endTime, utc(19, 30));
}

TEST(GuideListings, ShortGuideToEpgDataSkipsEntriesWithoutTitle)
{
    XtreamShortEpg shortEpg;
    XtreamEpgListing untitled;
    untitled.start = utc(17);
    XtreamEpgListing news;
    news.title = QStringLiteral("News");
    news.start = utc(18);
    shortEpg.listings = {untitled, news};
    const EpgData data = shortEpgToEpgData(shortEpg, QStringLiteral("one.uk"), QStringLiteral("One"));
    EXPECT_EQ(data.channelId, QStringLiteral("one.uk"));
    EXPECT_EQ(data.channelName, QStringLiteral("One"));
    ASSERT_EQ(data.programs.size(), 1);
    EXPECT_EQ(data.programs[0].title, QStringLiteral("News"));
    EXPECT_TRUE(data.hasEpgData);
    // hasEpgData follows the programmes that were kept, not the listings received: one untitled
    // listing counts as no guide.
    EXPECT_FALSE(shortEpgToEpgData(XtreamShortEpg{{untitled}}, QStringLiteral("one.uk"), QString()).hasEpgData);
}

TEST(GuideListings, WriteBackAsKeyMaps)
{
    XtreamEpgListing listing;
    listing.id = 7;
    listing.title = QStringLiteral("News");
    listing.start = utc(18);
    listing.stop = utc(19);
    // Bytes are compared, so the key order is fixed as well: a listing ends with stop, a table
    // entry with now_playing and has_archive. Unset fields are written as null instead of being
    // left out, except the entry's channel_id, which is an empty string, and has_archive, which is
    // false.
    EXPECT_EQ(serializeJson(XtreamShortEpg{{listing}}.toKeyMap()),
        QByteArray(R"({"epg_listings":[{"id":7,"epg_id":null,"title":"News","lang":null,"start":"2024-03-01T18:00:00.000Z","end":null,)"
                   R"("description":null,"channel_id":null,"start_timestamp":null,"stop_timestamp":null,"stop":"2024-03-01T19:00:00.000Z"}]})"));
    XtreamDataTableEntry entry;
    entry.now_playing = true;
    EXPECT_EQ(serializeJson(XtreamDataTable{{entry}}.toKeyMap()),
        QByteArray(R"({"epg_listings":[{"id":null,"epg_id":null,"title":null,"lang":null,"start":null,"end":null,"description":null,)"
                   R"("channel_id":"","start_timestamp":null,"stop_timestamp":null,"now_playing":true,"has_archive":false}]})"));
}

TEST(CachedEpgDataRecord, RoundTripsAndRejectsWhatCannotBeRead)
{
    CachedEpgData entry;
    entry.epgData.channelId = QStringLiteral("one.uk");
    entry.epgData.hasEpgData = true;
    // The fields go by position: title, description, start, end. Both times have the same type, so
    // a swap would still compile.
    entry.epgData.programs = {EpgProgram{QStringLiteral("News"), std::nullopt, utc(18), utc(19)}};
    entry.cachedAt = utc(17);
    const json::object stored = entry.toJson();
    // These 30 bytes pin epgData as the first key and channelId as the first one inside it.
    EXPECT_EQ(serializeJson(stored).left(30), QByteArray(R"({"epgData":{"channelId":"one.u)"));
    const CachedEpgData read = CachedEpgData::fromJson(stored);
    EXPECT_EQ(read.epgData, entry.epgData);
    EXPECT_EQ(read.epgData.programs, entry.epgData.programs);
    EXPECT_EQ(read.cachedAt, entry.cachedAt);

    struct Case {
        const char* json;
        std::optional<Instant> cachedAt; // none: unreadable
    };
    // 1709312400000 is 2024-03-01 17:00 UTC in milliseconds; it may come as text, and a fraction
    // is dropped. A missing or unreadable time falls back to the epoch. 8640000000000001 is one
    // millisecond more than a hundred million days and is refused, not clamped. Unlike the time,
    // epgData must be there and be an object.
    const Case cases[] = {
        {R"({"epgData":{},"cachedAt":"1709312400000"})", utc(17)},
        {R"({"epgData":{},"cachedAt":1709312400000.9})", utc(17)},
        {R"({"epgData":{}})", Instant::fromMicrosecondsSinceEpoch(0)},
        {R"({"epgData":{},"cachedAt":"soon"})", Instant::fromMicrosecondsSinceEpoch(0)},
        {R"({"epgData":{},"cachedAt":8640000000000001})", std::nullopt},
        {R"({"epgData":{},"cachedAt":1e300})", std::nullopt},
        {R"({"cachedAt":1})", std::nullopt},
        {R"({"epgData":[],"cachedAt":1})", std::nullopt},
    };
    for (const Case& c : cases) {
        const json::object object = parseJson(QByteArray(c.json)).as_object();
        if (c.cachedAt) {
            EXPECT_EQ(CachedEpgData::fromJson(object).cachedAt, *c.cachedAt) << c.json;
        } else {
            EXPECT_THROW(CachedEpgData::fromJson(object), AppError) << c.json;
        }
    }
}

} // namespace
} // namespace tavelin
