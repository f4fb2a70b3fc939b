/*
 * These tests feed small XML documents to XmlStartTagLimit and check how many bytes it accepts
 * before a start tag grows past the limit. Each document in the first test is read once whole and
 * once byte by byte, and both ways must stop at the same place. The second test encodes one
 * document as UTF-16 and UTF-32 and lets the head of the stream decide the unit width. A read that
 * takes fewer bytes than it was given goes with exceeded(), after which the tag's name and offset
 * are looked at.
 */
#include "app/providers/guide/xml_start_tag_limit.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// Limits of 32 bytes over small documents: what counts as a start tag, and
// what is passed over however long it is.
TEST(XmlStartTagLimit, MeasuresStartTagsOnly)
{
    // At 100 bytes it is about three times the limit, so a construct wrongly measured as a start
    // tag would be stopped.
    const QByteArray longRun(100, 'x');
    struct Case {
        const char* name;
        QByteArray xml;
        qsizetype accepted; // -1: all of it
        // Of the tag past the limit.
        const char* tagName = "";
        // Counted in bytes from the start of the document to the tag's "<", so a tag right after
        // "<tv>" has offset 4.
        qint64 tagOffset = 0;
    };
    // In the first case `<p a="` is 6 bytes, the value 24 and `">` 2, which makes 32 and passes.
    // One more byte in the value and reading stops at 4 + 32 = 36, the bytes before the tag plus
    // the limit.
    const Case cases[] = {
        {"a tag of exactly the limit", "<tv><p a=\"" + QByteArray(24, 'v') + "\"></p></tv>", -1},
        {"a tag one byte over", "<tv><p a=\"" + QByteArray(25, 'v') + "\"></p></tv>", 4 + 32, "p", 4},
        {"a \">\" inside a value", "<tv><programme title=\"a>b" + longRun + "\"/></tv>", 4 + 32, "programme", 4},
        {"single quotes", "<tv><p t='\"" + longRun + "'/></tv>", 4 + 32, "p", 4},
        {"text, end tags and empty elements", "<tv>" + longRun + "<a/></tv" + longRun + ">", -1},
        {"a comment", "<tv><!-- <a " + longRun + " \"' --></tv>", -1},
        {"a CDATA section", "<tv><![CDATA[<a " + longRun + "]]></tv>", -1},
        {"a processing instruction", "<?xml version=\"1.0\" " + longRun + "?><tv/>", -1},
        {"a document type with an internal subset", "<!DOCTYPE tv [<!ENTITY a \"<b " + longRun + "\"><!-- ' --><!ENTITY c '>'>]><tv/>", -1},
        {"a start tag after the subset", "<!DOCTYPE tv [<!ENTITY a \"x\">]><tv " + longRun + ">", 31 + 32, "tv", 31},
        {"the name as far as it was read", "<" + QByteArray(70, 'n') + ">", 32, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 0},
    };
    for (const Case& c : cases) {
        const qsizetype expected = c.accepted < 0 ? c.xml.size() : c.accepted;
        XmlStartTagLimit whole(XmlStartTagLimit::Units{1, false}, 32);
        EXPECT_EQ(whole.read(c.xml), expected) << c.name;
        EXPECT_EQ(whole.exceeded(), c.accepted >= 0) << c.name;
        if (whole.exceeded()) {
            EXPECT_EQ(whole.tagName(), QByteArray(c.tagName)) << c.name;
            EXPECT_EQ(whole.tagOffset(), c.tagOffset) << c.name;
        }

        // Byte by byte, the same.
        XmlStartTagLimit pieces(XmlStartTagLimit::Units{1, false}, 32);
        qsizetype taken = 0;
        // Summing what each call took gives the same total whether the reader reports the excess
        // on the last byte it accepts or on the next one.
        for (qsizetype i = 0; i < c.xml.size() && !pieces.exceeded(); ++i) taken += pieces.read(c.xml.sliced(i, 1));
        EXPECT_EQ(taken, expected) << c.name;
        EXPECT_EQ(pieces.exceeded(), whole.exceeded()) << c.name;
        if (pieces.exceeded()) EXPECT_EQ(pieces.tagName(), whole.tagName()) << c.name;
    }
}

TEST(XmlStartTagLimit, ReadsWideStreamsInTheirUnits)
{
    // The `<p>` tag is 49 characters: 98 bytes in UTF-16 and 196 in UTF-32, both past the limit of
    // 64.
    const QString xml = QStringLiteral("<tv><p a=\"") + QString(40, u'é') + QStringLiteral("\"/></tv>");
    for (const auto encoding : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE, QStringEncoder::Utf32LE, QStringEncoder::Utf32BE}) {
        QStringEncoder encode(encoding, QStringEncoder::Flag::WriteBom);
        const QByteArray bytes = encode(xml);
        const XmlStartTagLimit::Units units = XmlStartTagLimit::Units::fromHead(bytes);
        const int width = encoding == QStringEncoder::Utf16LE || encoding == QStringEncoder::Utf16BE ? 2 : 4;
        EXPECT_EQ(units.width, width);
        // The byte order mark and "<tv>" pass, and the tag stops 64 bytes in.
        XmlStartTagLimit whole(units, 64);
        EXPECT_EQ(whole.read(bytes), 5 * width + 64);
        // Units split between pieces are put together.
        XmlStartTagLimit limit(units, 64);
        // Steps of 3 bytes fit neither a 2-byte nor a 4-byte unit, so units are cut at changing
        // places. The last piece may be shorter.
        for (qsizetype i = 0; i < bytes.size() && !limit.exceeded(); i += 3) limit.read(bytes.sliced(i, std::min<qsizetype>(3, bytes.size() - i)));
        EXPECT_TRUE(limit.exceeded());
        EXPECT_EQ(limit.tagName(), QByteArray("p"));
        // Five units come before the tag, the byte order mark included: 10 bytes in UTF-16 and 20
        // in UTF-32.
        EXPECT_EQ(limit.tagOffset(), 5 * width);
        XmlStartTagLimit roomy(units, 1024);
        EXPECT_EQ(roomy.read(bytes), bytes.size());
    }
    // Without a byte order mark, and with the UTF-8 one, the stream is read in single bytes.
    EXPECT_EQ(XmlStartTagLimit::Units::fromHead("<?xml").width, 1);
    EXPECT_EQ(XmlStartTagLimit::Units::fromHead("\xEF\xBB\xBF<tv>").width, 1);
}

} // namespace
} // namespace tavelin
