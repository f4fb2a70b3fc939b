/*
 * Runs XMLTV guides through runXmltvParseJob and checks which programmes are kept, how they are
 * filed by channel, and what the counters and error texts say. In most tests programme() writes
 * single elements, guide() wraps them in a document, parse() runs the job with a window around
 * kLoad, and channel() picks one channel's list from the result. Two errors are told apart:
 * streamError for input that could not be read to its end, and xmlErrors for faults the parser
 * recovered from or stopped at. The tests on recorded guides build their own job with a far wider
 * window, and skip when the recordings are not there.
 */
#include "app/content/decoding/gzip_inflater.h"
#include "app/providers/guide/xmltv_parse_job.h"
#include "app/providers/guide/xmltv_time.h"
#include "tests/support/gzip_bytes.h"

#include <QDir>
#include <QFile>
#include <QStringConverter>

#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>

namespace tavelin {
namespace {

using testing::gzipBytes;

// Loads happen at 20:00 UTC: the window runs from 19:00 to 08:00 two days on.
const Instant kLoad = *Instant::fromUtcFields(2024, 1, 15, 20, 0, 0);

// The result is dereferenced unchecked, so pass only text that parses. Text without a zone reads
// as UTC: "20240115184000" is 18:40 UTC.
Instant at(const char* xmltv) { return *parseXmltvTime(QByteArrayView(xmltv)); }

// A null argument leaves its attribute out, while an empty one writes it empty: programme("")
// gives channel="" and programme(QByteArray()) gives no channel at all. Nothing is escaped, so
// tests can pass entities, CDATA or broken markup straight through.
QByteArray programme(const QByteArray& channel, const QByteArray& start, const QByteArray& stop, const QByteArray& inner = "<title>T</title>")
{
    QByteArray out = "<programme";
    if (!channel.isNull()) out += " channel=\"" + channel + '"';
    if (!start.isNull()) out += " start=\"" + start + '"';
    if (!stop.isNull()) out += " stop=\"" + stop + '"';
    return out + '>' + inner + "</programme>\n";
}

// The prolog stands before the root element, so a test can swap in another encoding declaration or
// a DOCTYPE. It must agree with the bytes of the body, which are copied as they are.
QByteArray guide(const QByteArray& body, const QByteArray& prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
{
    return prolog + "<tv generator-info-name=\"test\">\n" + body + "</tv>\n";
}

// Without a wanted set no channel is filtered out. The default cap is 600 MiB (600 * 1048576 =
// 629145600), far above what these tests build.
XmltvParseOutput parse(QByteArray bytes, std::optional<QSet<QString>> wanted = std::nullopt, qint64 cap = 629145600)
{
    XmltvParseJob job;
    // This has to read the bytes before the next line moves them away.
    job.gzip = isGzip(bytes);
    job.bytes = std::move(bytes);
    job.cap = cap;
    job.window = GuideWindow::around(kLoad);
    job.wanted = std::move(wanted);
    return runXmltvParseJob(std::move(job));
}

// An unknown id gives an empty list, so a lost channel shows up as a failed size check.
QList<EpgProgram> channel(const XmltvParseOutput& output, const QString& id) { return output.programmes.byChannel.value(id); }

TEST(XmltvParseJob, KeepsProgrammesThatOverlapTheWindowOnly)
{
    struct Case {
        const char* name;
        QByteArray start;
        QByteArray stop;
        bool kept;
    };
    // A programme is kept if it stops after 19:00 on the 15th and starts before 08:00 on the 17th,
    // with both borders themselves outside. Offsets are applied first: 20:00 to 20:30 at +0100 is
    // 19:00 to 19:30 UTC and stays, while 19:00 to 20:00 at +0100 ends at 19:00 UTC and goes. A
    // start that can't be parsed drops the programme even when its stop is fine.
    const Case cases[] = {
        {"on air", "20240115193000 +0000", "20240115203000 +0000", true},
        {"ends exactly at the window's start", "20240115180000 +0000", "20240115190000 +0000", false},
        {"ends a second into the window", "20240115180000 +0000", "20240115190001 +0000", true},
        {"starts exactly at the window's end", "20240117080000 +0000", "20240117090000 +0000", false},
        {"starts a second before the window's end", "20240117075959 +0000", "20240117090000 +0000", true},
        // Without a stop a programme counts as 30 minutes long.
        {"no stop, started 20 minutes before the window", "20240115184000 +0000", QByteArray(), true},
        {"no stop, started 30 minutes before the window", "20240115183000 +0000", QByteArray(), false},
        {"offset moves it into the window", "20240115200000 +0100", "20240115203000 +0100", true},
        {"offset moves it out of the window", "20240115190000 +0100", "20240115200000 +0100", false},
        {"start without seconds", "202401152000 +0000", QByteArray(), true},
        {"start of 13 digits", "2024011520000", "20240115210000", false},
        {"no start", QByteArray(), "20240115210000", false},
    };
    for (const Case& c : cases) {
        const XmltvParseOutput output = parse(guide(programme("a", c.start, c.stop)));
        // Reading and keeping are counted apart: a programme that is dropped, even for want of a
        // start, still counts as read.
        EXPECT_EQ(output.programmesRead, 1) << c.name;
        EXPECT_EQ(output.programmesKept, c.kept ? 1 : 0) << c.name;
        EXPECT_FALSE(output.streamError) << c.name << ": " << output.streamError.value_or(QString()).toStdString();
    }
    // The assumed half hour only decides the window; no end time is made up.
    const XmltvParseOutput open = parse(guide(programme("a", "20240115184000 +0000", QByteArray())));
    // An ASSERT, since the next lines index the first element.
    ASSERT_EQ(channel(open, QStringLiteral("a")).size(), 1);
    EXPECT_EQ(channel(open, QStringLiteral("a"))[0].startTime, at("20240115184000"));
    EXPECT_FALSE(channel(open, QStringLiteral("a"))[0].endTime);
}

TEST(XmltvParseJob, AStopBeforeTheStartCountsAsNoStop)
{
    // Taken at its word, the first stop of 19:00 would not reach past the window's start and the
    // programme would be lost. It survives because a stop before the start is ignored and 20:00
    // plus 30 minutes lies inside the window.
    const XmltvParseOutput output = parse(guide(programme("a", "20240115200000 +0000", "20240115190000 +0000") +
        programme("a", "20240115183000 +0000", "20240115180000 +0000")));
    // The first is read as starting at 20:00 for half an hour; the second
    // would end at 19:00 that way and is dropped.
    const QList<EpgProgram> programmes = channel(output, QStringLiteral("a"));
    ASSERT_EQ(programmes.size(), 1);
    EXPECT_EQ(programmes[0].startTime, at("20240115200000"));
    EXPECT_FALSE(programmes[0].endTime);
}

TEST(XmltvParseJob, ReadsChannelsTitlesAndDescriptionsAsWritten)
{
    // Covers several rules at once: ids are trimmed, an empty title is passed over for the next
    // one that has text, and later titles and descriptions are ignored. The two programmes for
    // News.One are written in reverse order of time. A self-closing programme counts like any
    // other, while those with an empty or absent channel can't be filed.
    const QByteArray body = programme("  News.One ", "20240115210000 +0000", "20240115220000 +0000",
                                "<title></title><title lang=\"en\">  Late &amp; Live </title><title>Second</title>"
                                "<desc><![CDATA[Tom & <Jerry>]]></desc><desc>Other</desc>") +
        programme("News.One", "20240115200000 +0000", "20240115210000 +0000", "<title>Earlier</title>") +
        "<programme channel=\"Solo\" start=\"20240115200000 +0000\" stop=\"20240115203000 +0000\"/>\n" +
        programme("", "20240115200000 +0000", "20240115203000 +0000") + programme(QByteArray(), "20240115200000 +0000", QByteArray()) +
        "<title>Outside</title>";
    const XmltvParseOutput output = parse(guide(body));

    const QList<EpgProgram> news = channel(output, QStringLiteral("News.One"));
    ASSERT_EQ(news.size(), 2);
    // Sorted by start, whatever the guide's order.
    EXPECT_EQ(news[0].title, QStringLiteral("Earlier"));
    EXPECT_EQ(news[1].title, QStringLiteral("Late & Live"));
    EXPECT_EQ(news[1].description, QStringLiteral("Tom & <Jerry>"));
    // Both spans touch at 21:00, so this end shows that the later programme kept its own stop
    // after sorting.
    EXPECT_EQ(news[1].endTime, at("20240115220000"));
    // The lower-case table shares the lists.
    EXPECT_EQ(output.programmes.byLowerChannel.value(QStringLiteral("news.one")).size(), 2);

    const QList<EpgProgram> solo = channel(output, QStringLiteral("Solo"));
    ASSERT_EQ(solo.size(), 1);
    // A missing title stays unset; no placeholder text is put in its place.
    EXPECT_FALSE(solo[0].title);
    EXPECT_FALSE(solo[0].description);
    // News.One and Solo. The programmes with an empty and a missing channel make no entry of their
    // own.
    EXPECT_EQ(output.programmes.byChannel.size(), 2);
    // Two for News.One, one for Solo, and the two without a usable channel. The title outside a
    // programme adds nothing.
    EXPECT_EQ(output.programmesRead, 5);
}

TEST(XmltvParseJob, KeepsOnlyWantedChannelsComparedInLowerCase)
{
    const QByteArray body = programme("News.One", "20240115200000", "20240115210000") + programme("Sport", "20240115200000", "20240115210000") +
        programme("news.ONE", "20240115210000", "20240115220000");
    // The ids in the wanted set are given in lower case already; the guide's ids are lowered for
    // the comparison but keep their own spelling as keys in byChannel.
    const XmltvParseOutput output = parse(guide(body), QSet<QString>{QStringLiteral("news.one")});
    EXPECT_EQ(output.programmesKept, 2);
    EXPECT_FALSE(output.programmes.byChannel.contains(QStringLiteral("Sport")));
    // Both spellings stay apart; the one kept last owns the lower-case entry.
    EXPECT_EQ(channel(output, QStringLiteral("News.One")).size(), 1);
    EXPECT_EQ(channel(output, QStringLiteral("news.ONE")).size(), 1);
    // A start of 21:00 means the entry holds the list of "news.ONE". The lists of the two
    // spellings are not merged.
    EXPECT_EQ(output.programmes.byLowerChannel.value(QStringLiteral("news.one")).value(0).startTime, at("20240115210000"));
}

TEST(XmltvParseJob, CutsDescriptionsAt300UnitsWithoutSplittingAPair)
{
    EXPECT_EQ(cutDescription(QString(300, u'a')).size(), 300);
    EXPECT_EQ(cutDescription(QString(301, u'a')), QString(300, u'a'));
    // The emoji takes two UTF-16 units, here at indexes 299 and 300. A cut at 300 would leave half
    // of it, so the text ends one unit earlier, at 299.
    const QString pairAt299 = QString(299, u'a') + QStringLiteral("\U0001F600") + QStringLiteral("b");
    EXPECT_EQ(cutDescription(pairAt299), QString(299, u'a'));
    // One place earlier the pair fills indexes 298 and 299 and fits exactly, so only the "b" goes.
    const QString pairAt298 = QString(298, u'a') + QStringLiteral("\U0001F600") + QStringLiteral("b");
    EXPECT_EQ(cutDescription(pairAt298), QString(298, u'a') + QStringLiteral("\U0001F600"));

    // The same limit seen through a whole parse, which shows that the job applies the cut itself.
    const QByteArray longDesc = "<title>T</title><desc>" + QByteArray(301, 'd') + "</desc>";
    const XmltvParseOutput output = parse(guide(programme("a", "20240115200000", "20240115210000", longDesc)));
    EXPECT_EQ(channel(output, QStringLiteral("a")).value(0).description->size(), 300);
}

TEST(XmltvParseJob, PlainAndGzipGiveTheSameGuide)
{
    QByteArray body;
    for (int i = 0; i < 3000; ++i) {
        // Adding 1000 to HHMMSS moves the start by ten minutes, so the starts are 20:00, 20:10,
        // 20:20 and 20:30. With 50 channels many programmes share both channel and start, and all
        // 3000 must be kept: nothing is merged as a duplicate.
        const QByteArray start = "20240115" + QByteArray::number(200000 + (i % 4) * 1000) + " +0000";
        body += programme("ch" + QByteArray::number(i % 50), start, QByteArray(), "<title>Programme " + QByteArray::number(i) + "</title>");
    }
    const QByteArray plain = guide(body);
    // The guide has to span several slices, or the borders between them would go untested.
    ASSERT_GT(plain.size(), 3 * XmltvParseJob::kSliceBytes);
    const XmltvParseOutput fromPlain = parse(plain);
    const XmltvParseOutput fromGzip = parse(gzipBytes(plain));
    EXPECT_EQ(fromPlain.programmesKept, 3000);
    EXPECT_EQ(fromGzip.programmesKept, 3000);
    // The size after inflating is counted, not the size of the gzip data.
    EXPECT_EQ(fromGzip.xmlBytes, plain.size());
    // Comparing whole tables also compares the order within each list, including programmes with
    // equal starts.
    EXPECT_EQ(fromPlain.programmes.byChannel, fromGzip.programmes.byChannel);
    EXPECT_FALSE(fromGzip.streamError);
}

// Hostile or broken guides: each keeps what it can and says what went wrong.
TEST(XmltvParseJob, BrokenGuidesKeepWhatCouldBeRead)
{
    // The programme that stands around the damage in the cases below; how many of them are kept
    // shows how far the parser got.
    const QByteArray good = programme("a", "20240115200000", "20240115210000", "<title>Good</title>");
    const QByteArray full = guide(good + good);
    // 100 000 attributes in one start tag (1.1 MB); libxml2 takes seconds over them.
    QByteArray hugeTag = "<programme channel=\"a\" start=\"20240115200000\"";
    // Each attribute has its own name, as a repeated name would be an XML error of its own.
    for (int i = 0; i < 100000; ++i) hugeTag += " a" + QByteArray::number(i) + "=\"\"";
    hugeTag += "><title>Huge</title></programme>\n";
    // Long stretches that are no start tag, each holding "<".
    const QByteArray longText = "<!-- " + QByteArray(70000, '<') + " -->" +
        programme("a", "20240115200000", "20240115210000", "<title>T</title><desc><![CDATA[" + QByteArray(70000, '<') + "]]>" +
            QByteArray(70000, 'd') + "</desc>");
    struct Case {
        const char* name;
        QByteArray bytes;
        // The number of programmes kept from the whole guide, the damaged one included where it
        // survives.
        qint64 kept;
        const char* streamError; // a part of it; null for none
        // Whether the XML parser reported errors. This is independent of streamError: an
        // undeclared entity raises errors but lets the stream finish, and a guide over the cap
        // fails without any.
        bool xmlErrors;
        qint64 cap = 629145600;
    };
    // Counts worth tracing: the title closed by the wrong tag still yields its programme, so with
    // the good one it makes 2. In the unclosed document the third start tag is cut inside an
    // attribute and never becomes a programme. The oversized start tag ends parsing, so the good
    // programme after it is not reached and 1 remains. The corrupt gzip bytes carry their length
    // of 24, because a literal without it would end at its first zero byte.
    const Case cases[] = {
        {"undeclared entity", guide(programme("a", "20240115200000", "20240115210000", "<title>A&nbsp;B</title>")), 1, nullptr, true},
        {"mismatched tags", guide(programme("a", "20240115200000", "20240115210000", "<title>Lost</desc>") + good), 2, nullptr, true},
        {"unclosed document", "<tv>" + good + good + "<programme channel=\"a\" start=\"2024", 2, "XML ends before the document is closed", true},
        {"garbage after the document", full + "<tv>again</tv>", 2, "XML parsing stopped at", true},
        {"not XML at all", "{\"json\": true}", 0, "XML", true},
        {"empty body", QByteArray(), 0, "the guide is empty", false},
        {"corrupt gzip", QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03garbagegarbage", 24), 0, "bad data", false},
        {"over the cap", full, 0, "FormatException: Data is over 100 bytes", false, 100},
        // A bare "&" holds libxml2 back until the end: the guide is whole all the same.
        {"bare ampersand", guide(programme("a", "20240115200000", "20240115210000", "<title>Tom & Jerry</title>") + good), 2, nullptr, true},
        {"unclosed element in a title", guide(programme("a", "20240115200000", "20240115210000", "<title>Film <img src=\"x.png\"></title>") + good),
            2, nullptr, true},
        {"start tag over 64 KiB", guide(good + hugeTag + good), 1, "a start tag over 65536 bytes (<programme) at byte ", false},
        {"long text, comment and CDATA", guide(good + longText + good), 3, nullptr, false},
    };
    for (const Case& c : cases) {
        // The bytes are copied, not moved, as the first case is parsed once more at the end.
        const XmltvParseOutput output = parse(c.bytes, std::nullopt, c.cap);
        EXPECT_EQ(output.programmesKept, c.kept) << c.name;
        if (c.streamError) {
            // A part of the text is enough, since some messages go on with a position.
            EXPECT_TRUE(output.streamError && output.streamError->contains(QLatin1String(c.streamError)))
                << c.name << ": " << output.streamError.value_or(QStringLiteral("(none)")).toStdString();
        } else {
            EXPECT_FALSE(output.streamError) << c.name << ": " << output.streamError->toStdString();
        }
        EXPECT_EQ(output.xmlErrors > 0, c.xmlErrors) << c.name << ": " << output.firstXmlError.toStdString();
    }
    // A cut download keeps the programmes before the cut.
    QByteArray many;
    for (int i = 0; i < 400; ++i) {
        // The changing number keeps the programmes from compressing to almost nothing. With
        // identical ones, a cut of 40 bytes could cost far more than the hundred programmes
        // allowed below.
        many += programme("a", "20240115200000", "20240115210000", "<title>Programme " + QByteArray::number(i * 7919) + "</title>");
    }
    // A gzip stream ends with 8 bytes of checksum and length, so cutting 40 bytes also takes 32
    // bytes of compressed data and with them the last programmes.
    const XmltvParseOutput cut = parse(gzipBytes(guide(many)).chopped(40));
    EXPECT_GT(cut.programmesKept, 300);
    EXPECT_LT(cut.programmesKept, 400);
    EXPECT_EQ(cut.streamError, QStringLiteral("FormatException: Filter error, bad data (gzip data ended early)"));

    // An undeclared entity is dropped, never kept as markup.
    const XmltvParseOutput entity = parse(cases[0].bytes);
    // Relies on the undeclared entity being the first row of the table: "A&nbsp;B" loses the
    // reference and its neighbours close up.
    EXPECT_EQ(channel(entity, QStringLiteral("a")).value(0).title, QStringLiteral("AB"));
    EXPECT_TRUE(entity.firstXmlError.contains(QStringLiteral("nbsp"))) << entity.firstXmlError.toStdString();
}

TEST(XmltvParseJob, ExpandsNoEntityTheDocumentDeclares)
{
    QByteArray doctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [\n<!ENTITY l0 \"lollollollollollollollollollol\">\n";
    // Every level names the one below ten times, so expanding l9 in full would give 10^9 copies of
    // l0.
    for (int i = 1; i < 10; ++i) {
        doctype += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k) doctype += "&l" + QByteArray::number(i - 1) + ';';
        doctype += "\">\n";
    }
    // These two point outside the document: expanding them would take a file read and a network
    // request.
    doctype += "<!ENTITY file SYSTEM \"file:///etc/passwd\">\n<!ENTITY web SYSTEM \"http://127.0.0.1:1/x\">\n]>\n";
    const XmltvParseOutput output = parse(
        guide(programme("a", "20240115200000", "20240115210000", "<title>L&l9;&file;&web;Z</title><desc>&l0;</desc>"), doctype));
    const QList<EpgProgram> programmes = channel(output, QStringLiteral("a"));
    ASSERT_EQ(programmes.size(), 1);
    // All three references vanish, the nested one and both external ones, and the letters around
    // them stay.
    EXPECT_EQ(programmes[0].title, QStringLiteral("LZ"));
    // A description made of nothing but a reference is left without text and so counts as absent,
    // although the small l0 would have been harmless to expand.
    EXPECT_FALSE(programmes[0].description);
    EXPECT_GT(output.xmlErrors, 0);
}

// Counts the blocks libxml2 holds through its allocator hooks.
class LibxmlBlocks {
public:
    // Saves the current hooks, then installs counting ones over the C allocator. Blocks handed out
    // earlier but freed while this object lives would pull the count below zero, so libxml2 should
    // have done its one-time setup before.
    LibxmlBlocks()
    {
        xmlMemGet(&free_, &malloc_, &realloc_, &strdup_);
        // The counter is static and would otherwise carry over what an earlier object left in it.
        live_ = 0;
        xmlMemSetup(
            [](void* p) {
                // Freeing null is legal and releases no block, so it must not lower the count.
                if (p) --live_;
                std::free(p);
            },
            [](std::size_t size) -> void* {
                void* p = std::malloc(size);
                if (p) ++live_;
                return p;
            },
            [](void* p, std::size_t size) -> void* {
                void* q = std::realloc(p, size);
                // Growing a block keeps the count: one block before, one after. Only a call with
                // null, which acts as malloc, adds one, and a failed call leaves the old block
                // alive and counted.
                if (!p && q) ++live_;
                return q;
            },
            [](const char* text) -> char* {
                char* copy = strdup(text);
                if (copy) ++live_;
                return copy;
            });
    }
    // Puts the saved hooks back so that later tests allocate as before.
    ~LibxmlBlocks() { xmlMemSetup(free_, malloc_, realloc_, strdup_); }
    long live() const { return live_; }

private:
    // Static because the hooks are plain function pointers: the lambdas can't capture an object.
    // Two of these objects must therefore not live at the same time.
    static inline long live_ = 0;
    xmlFreeFunc free_ = nullptr;
    xmlMallocFunc malloc_ = nullptr;
    xmlReallocFunc realloc_ = nullptr;
    xmlStrdupFunc strdup_ = nullptr;
};

TEST(XmltvParseJob, AGuideDeclaringEntitiesLeavesNothingBehind)
{
    QByteArray declarations;
    // With 2000 declarations, a leak for each entity would show as a large count, not as one or
    // two stray blocks.
    for (int i = 0; i < 2000; ++i) declarations += "<!ENTITY e" + QByteArray::number(i) + " \"declared text " + QByteArray::number(i) + "\">\n";
    const QByteArray one = guide(programme("a", "20240115200000", "20240115210000"), "<!DOCTYPE tv [<!ENTITY a \"aaa\">]>\n");
    const QByteArray many = guide(programme("a", "20240115200000", "20240115210000"), "<!DOCTYPE tv [\n" + declarations + "]>\n");
    parse(one); // whatever libxml2 sets up once is not counted
    // One entity, many entities, and many arriving through the gzip path.
    for (const QByteArray& bytes : {one, many, gzipBytes(many)}) {
        // Made anew in each round, so the count starts at zero and the hooks are restored before
        // the next one.
        const LibxmlBlocks blocks;
        const XmltvParseOutput output = parse(bytes);
        EXPECT_EQ(output.programmesKept, 1);
        // Checked while the output is still alive, so the result itself must not hold on to memory
        // of libxml2 either.
        EXPECT_EQ(blocks.live(), 0) << bytes.size() << " bytes";
    }
}

TEST(XmltvParseJob, AnAmpersandInAChannelIdIsOneAmpersand)
{
    // libxml2 hands "&amp;" in an attribute on as "&#38;".
    const QByteArray body = programme("Science &amp; Vie TV", "20240115200000", "20240115210000") +
        programme("Arts &#38; Culture", "20240115200000", "20240115210000") +
        programme("Kids &amp;#38; Teens", "20240115200000", "20240115210000");
    // Ids are decoded exactly once, before they are compared with the wanted set. "&amp;" and
    // "&#38;" both become "&", but "&amp;#38;" becomes the literal text "&#38;"; decoding it a
    // second time would turn it into "&" and miss its entry here.
    const XmltvParseOutput output =
        parse(guide(body), QSet<QString>{QStringLiteral("science & vie tv"), QStringLiteral("arts & culture"), QStringLiteral("kids &#38; teens")});
    EXPECT_EQ(output.programmesKept, 3);
    EXPECT_EQ(channel(output, QStringLiteral("Science & Vie TV")).size(), 1);
    EXPECT_EQ(channel(output, QStringLiteral("Arts & Culture")).size(), 1);
    EXPECT_EQ(channel(output, QStringLiteral("Kids &#38; Teens")).size(), 1);
}

// Recovery closes the innermost open element at any end tag; programmes,
// titles and descriptions still end at their own end tags.
TEST(XmltvParseJob, AnUnclosedElementInsideAProgrammeCostsNothing)
{
    // The unclosed img and b make the later end tags close the wrong elements in the parser's
    // eyes. The third programme has no end tag at all.
    const QByteArray body = programme("film", "20240115200000", "20240115210000",
                                "<title>Film <img src=\"http://img.example/a.png\"></title><desc>About <b>it</desc>") +
        programme("film", "20240115210000", "20240115220000", "<title>Next</title><desc>Plain</desc>") +
        "<programme channel=\"film\" start=\"20240115220000\"><title>Last</title>\n";
    const XmltvParseOutput output = parse(guide(body));
    const QList<EpgProgram> film = channel(output, QStringLiteral("film"));
    ASSERT_EQ(film.size(), 3);
    // The text before the img is kept, and the blank left at its end is trimmed.
    EXPECT_EQ(film[0].title, QStringLiteral("Film"));
    // Text inside a nested element joins the text around it: "About " and "it".
    EXPECT_EQ(film[0].description, QStringLiteral("About it"));
    EXPECT_EQ(film[1].title, QStringLiteral("Next"));
    EXPECT_EQ(film[1].description, QStringLiteral("Plain"));
    // The last one is closed by the guide's own end.
    EXPECT_EQ(film[2].title, QStringLiteral("Last"));
    EXPECT_FALSE(output.streamError) << output.streamError->toStdString();
    EXPECT_GT(output.xmlErrors, 0);
}

TEST(XmltvParseJob, ReadsTheEncodingTheDocumentDeclares)
{
    const QByteArray body = programme("a", "20240115200000", "20240115210000", "<title>Caf\xe9 cr\xe8me</title>");
    const XmltvParseOutput latin1 = parse(guide(body, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"));
    EXPECT_EQ(channel(latin1, QStringLiteral("a")).value(0).title, QStringLiteral("Café crème"));
    // These bytes are not valid UTF-8, so a zero here shows that the repair of malformed UTF-8
    // leaves guides in other encodings alone.
    EXPECT_EQ(latin1.replacedSequences, 0);

    // The "e" is written as \x65 because it is a hex digit itself: "\xdeehir" would be read as one
    // escape that runs on into the word.
    const QByteArray turkish = programme("a", "20240115200000", "20240115210000", "<title>\xde\x65hir \xdd\xe7i</title>");
    const XmltvParseOutput windows = parse(guide(turkish, "<?xml version='1.0' encoding='windows-1254'?>\n"));
    EXPECT_EQ(channel(windows, QStringLiteral("a")).value(0).title, QStringLiteral("Şehir İçi"));

    // The byte order mark matters, as the declaration says UTF-16 without naming a byte order.
    auto toUtf16 = QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray utf16 = toUtf16(QString::fromUtf8(guide(programme("a", "20240115200000", "20240115210000", "<title>Ünlü</title>"),
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n")));
    EXPECT_EQ(channel(parse(utf16), QStringLiteral("a")).value(0).title, QStringLiteral("Ünlü"));
}

TEST(XmltvParseJob, ReplacesMalformedUtf8InAUtf8Guide)
{
    // A stray Latin-1 byte, an overlong slash, a surrogate and a cut sequence.
    const QByteArray body = programme("a", "20240115200000", "20240115210000", "<title>Caf\xe9 \xc0\xaf \xed\xa0\x80 \xe2\x82</title>") +
        programme("a", "20240115210000", "20240115220000", "<title>\xc3\xa9t\xc3\xa9</title>");
    const XmltvParseOutput output = parse(guide(body));
    const QList<EpgProgram> programmes = channel(output, QStringLiteral("a"));
    ASSERT_EQ(programmes.size(), 2);
    // The marks follow the bytes: one for the stray byte, two for the overlong slash, three for
    // the surrogate, and a single one for the cut sequence, whose two bytes are a valid beginning.
    // The blanks and the end tag next to them survive.
    EXPECT_EQ(programmes[0].title, QStringLiteral("Caf\uFFFD \uFFFD\uFFFD \uFFFD\uFFFD\uFFFD \uFFFD"));
    // Valid text after the damage reads as UTF-8 still.
    EXPECT_EQ(programmes[1].title, QStringLiteral("été"));
    // The sum of the marks above: 1 + 2 + 3 + 1.
    EXPECT_EQ(output.replacedSequences, 7);
    EXPECT_FALSE(output.streamError);
}

TEST(XmltvParseJob, ASequenceSplitAcrossSlicesStaysWhole)
{
    // Pad so that the two bytes of "é" straddle the first 64 KiB slice.
    const QByteArray before = "<?xml version=\"1.0\"?>\n<tv><!--";
    const QByteArray open = "--><programme channel=\"a\" start=\"20240115200000\" stop=\"20240115210000\"><title>";
    // The padding sits inside a comment, so it changes the position and nothing else. With before,
    // padding and open taking kSliceBytes - 1 bytes, the first byte of "é" is the last of the
    // first slice and its second byte opens the next.
    const QByteArray bytes = before + QByteArray(XmltvParseJob::kSliceBytes - 1 - before.size() - open.size(), 'x') + open +
        "\xc3\xa9</title></programme></tv>";
    // Guards the sum above: if the text around the padding changes, this fails before the real
    // check can pass for the wrong reason.
    ASSERT_EQ(bytes.indexOf("\xc3\xa9"), XmltvParseJob::kSliceBytes - 1);
    const XmltvParseOutput output = parse(bytes);
    EXPECT_EQ(channel(output, QStringLiteral("a")).value(0).title, QStringLiteral("é"));
    // Nothing replaced means the lone first byte was held over to the next slice and not taken for
    // damage.
    EXPECT_EQ(output.replacedSequences, 0);
}

// Guides recorded from real producers, read where they lie.
TEST(XmltvParseJob, ReadsTheRecordedGuides)
{
    const QByteArray shared = qgetenv("TAVELIN_SHARED_DIR");
    const QDir dir(QDir(QString::fromLocal8Bit(shared)).filePath(QStringLiteral("testdata/xmltv")));
    // An unset variable reads as empty and would leave a path relative to the working directory,
    // so it is checked by itself.
    if (shared.isEmpty() || !dir.exists()) GTEST_SKIP() << "recorded guides not found (TAVELIN_SHARED_DIR/testdata/xmltv)";
    const QStringList files = dir.entryList({QStringLiteral("*.xml"), QStringLiteral("*.gz")}, QDir::Files);
    // A directory without guides is a failure, unlike a missing one, which skips the test.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        XmltvParseJob job;
        job.gzip = isGzip(bytes);
        job.bytes = bytes;
        // Every programme of the recording, whenever it runs.
        job.window = GuideWindow{Instant::fromMicrosecondsSinceEpoch(0), *Instant::fromUtcFields(2100, 1, 1)};
        const XmltvParseOutput output = runXmltvParseJob(std::move(job));
        const QByteArray text = job.gzip ? gunzipCapped(bytes, 629145600) : bytes;
        // The blank after the name keeps end tags out of the count. It is an independent tally of
        // the raw text, against which the parser's counters are held.
        const qint64 written = text.count("<programme ");
        EXPECT_GT(written, 0) << name.toStdString();
        EXPECT_EQ(output.programmesRead, written) << name.toStdString();
        EXPECT_EQ(output.programmesKept, written) << name.toStdString();
        EXPECT_FALSE(output.streamError) << name.toStdString() << ": " << output.streamError.value_or(QString()).toStdString();
        EXPECT_EQ(output.xmlErrors, 0) << name.toStdString() << ": " << output.firstXmlError.toStdString();
        for (const QList<EpgProgram>& programmes : output.programmes.byChannel) {
            // Equal starts are allowed; a start may just not lie before the one in front of it.
            for (qsizetype i = 1; i < programmes.size(); ++i) EXPECT_FALSE(programmes[i].startTime->isBefore(*programmes[i - 1].startTime));
        }
    }
}

TEST(XmltvParseJob, RecordedCyrillicAndApostrophesReadBack)
{
    const QByteArray shared = qgetenv("TAVELIN_SHARED_DIR");
    QFile file(QDir(QString::fromLocal8Bit(shared)).filePath(QStringLiteral("testdata/xmltv/epg.iptvx.one-content.xml")));
    if (shared.isEmpty() || !file.open(QIODevice::ReadOnly)) GTEST_SKIP() << "recorded guides not found";
    XmltvParseJob job;
    job.bytes = file.readAll();
    job.window = GuideWindow{Instant::fromMicrosecondsSinceEpoch(0), *Instant::fromUtcFields(2100, 1, 1)};
    const XmltvParseOutput output = runXmltvParseJob(std::move(job));
    // The lower-case table is asked, so this holds however the guide spells the id.
    const QList<EpgProgram> omsk = output.programmes.byLowerChannel.value(QStringLiteral("12-omsk"));
    ASSERT_FALSE(omsk.isEmpty());
    // 01:45 at +0300 is 22:45 UTC on the day before.
    EXPECT_EQ(omsk[0].startTime, at("20250922014500 +0300"));
    EXPECT_EQ(omsk[0].title, QStringLiteral("д/с Необыкновенные люди"));
    // Only an upper bound: a description shorter than the limit is kept at its own length.
    EXPECT_LE(omsk[0].description->size(), 300);
}

} // namespace
} // namespace tavelin
