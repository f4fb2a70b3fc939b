/*
 * Checks the text of panel addresses: the server origin, API queries, stream candidates, the guide
 * address and the form with credentials masked. An endpoint's stored URL is cut to scheme, host
 * and port, and the other addresses are built on that origin with the credentials encoded for a
 * path or for a form query. Stream addresses are ordered lists of candidates, so the tests compare
 * positions and counts too. Nothing here contacts a server.
 */
#include "app/providers/xtream/redact_url.h"
#include "app/providers/xtream/server_origin.h"
#include "app/providers/xtream/xtream_code.h"
#include "app/providers/xtream/xtream_stream_urls.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

ProviderEndpoint panel(const QString& url, const QString& user = QStringLiteral("u"), const QString& password = QStringLiteral("p"))
{
    return ProviderEndpoint(user, password, url, AccountSourceType::xtream);
}

std::string text(const QString& value) { return value.toStdString(); }

TEST(XtreamAddressesTest, OriginAlwaysWritesThePort)
{
    struct Case {
        const char* url;
        const char* origin;
    };
    // A missing port becomes 443 for https and 80 for http and rtmp. The host is lowered, path,
    // query and fragment are dropped, and an IPv6 literal keeps its brackets.
    const std::vector<Case> cases = {
        {"https://Panel.Example", "https://panel.example:443"},
        {"http://panel.example", "http://panel.example:80"},
        {"HTTP://panel.example:8080/sub/folder/?x=1#f", "http://panel.example:8080"},
        {"https://panel.example:2083", "https://panel.example:2083"},
        {"rtmp://panel.example", "rtmp://panel.example:80"},
        {"http://[2001:db8::5]:8080/sub", "http://[2001:db8::5]:8080"},
        {"https://[2001:DB8::5]", "https://[2001:db8::5]:443"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(panel(QString::fromLatin1(c.url)).origin()), c.origin) << c.url;
    }
    // Without a scheme there is no origin to derive, so these throw instead of guessing one.
    EXPECT_THROW(ServerOrigin::fromUrl(QStringLiteral("panel.example")), AppError);
    EXPECT_THROW(ServerOrigin::fromUrl(QString()), AppError);
}

TEST(XtreamAddressesTest, ApiAndActionAddressesEncodeTheQueryAsAForm)
{
    // In a form query a space becomes "+", so the password's own "+" has to be %2B or it would be
    // read back as a space. The "é" becomes its two UTF-8 bytes, %C3%A9.
    const XtreamCode code(ServerOrigin::fromUrl(QStringLiteral("http://panel.example:8080/ignored")), QStringLiteral("john doe"),
        QStringLiteral("p&ss#+%/é"), systemScheduler());
    EXPECT_EQ(text(code.http().apiUri().toString(QUrl::FullyEncoded)),
        "http://panel.example:8080/player_api.php?username=john+doe&password=p%26ss%23%2B%25%2F%C3%A9");
    EXPECT_EQ(text(code.http().buildActionUri(QStringLiteral("get_short_epg"), {{QStringLiteral("stream_id"), QStringLiteral("7")}})
                       .toString(QUrl::FullyEncoded)),
        "http://panel.example:8080/player_api.php?username=john+doe&password=p%26ss%23%2B%25%2F%C3%A9&action=get_short_epg&stream_id=7");
    // A later key replaces an earlier one in place; an empty value is the key alone.
    EXPECT_EQ(text(code.http().buildActionUri(QStringLiteral("x"), {{QStringLiteral("action"), QStringLiteral("y")}, {QStringLiteral("flag"), QString()}})
                       .query(QUrl::FullyEncoded)),
        "username=john+doe&password=p%26ss%23%2B%25%2F%C3%A9&action=y&flag");
}

TEST(XtreamAddressesTest, RedactedAddresses)
{
    struct Case {
        const char* url;
        const char* redacted;
    };
    // Query keys are matched without case and by part, so "mypassword" and "Session_Token" are
    // masked but "page" is not. In the /live/ cases a path segment is masked when its decoded text
    // equals a credential from the query: "b%20b" matches "b+b", while "pw" stays because the
    // query says "x". Stars are written as %2A in the query and plainly in the path.
    const std::vector<Case> cases = {
        {"http://h:80/player_api.php?username=bob&password=pw&action=get_series",
            "http://h:80/player_api.php?username=%2A%2A%2A&password=%2A%2A%2A&action=get_series"},
        {"http://h:80/live/bob/pw/12.ts?username=bob&password=pw", "http://h:80/live/***/***/12.ts?username=%2A%2A%2A&password=%2A%2A%2A"},
        {"http://h/x?api_key=1&Session_Token=2&mypassword=3&page=4", "http://h/x?api_key=%2A%2A%2A&Session_Token=%2A%2A%2A&mypassword=%2A%2A%2A&page=4"},
        {"http://user:secret@h/bob/file", "http://***@h/bob/file"},
        {"http://h/movie/bob/pw/1.mkv", "http://h/movie/bob/pw/1.mkv"},
        // An escaped "/" inside a password is part of its segment.
        {"http://h/live/bob/pa%2Fss/1.ts?username=bob&password=pa%2Fss", "http://h/live/***/***/1.ts?username=%2A%2A%2A&password=%2A%2A%2A"},
        {"http://h/live/b%20b/pw/1.ts?username=b+b&password=x", "http://h/live/***/pw/1.ts?username=%2A%2A%2A&password=%2A%2A%2A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(redactUrl(QUrl(QString::fromLatin1(c.url)))), c.redacted) << c.url;
    }
}

TEST(XtreamAddressesTest, CredentialPathAndGuideAddress)
{
    // One password goes through both encodings: the path keeps !*'() and writes a space as %20,
    // while the form query escapes them and writes "+".
    const ProviderEndpoint spaced = panel(QStringLiteral("https://panel.example/sub"), QStringLiteral("john doe"), QStringLiteral("a/b+c!*'()~"));
    EXPECT_EQ(text(spaced.credentialPath()), "john%20doe/a%2Fb%2Bc!*'()~");
    EXPECT_EQ(text(spaced.xmltvUrl()), "https://panel.example:443/xmltv.php?username=john+doe&password=a%2Fb%2Bc%21%2A%27%28%29~");
}

TEST(XtreamAddressesTest, Ipv6LiteralsKeepTheirBrackets)
{
    const ProviderEndpoint v6 = panel(QStringLiteral("http://[2001:db8::5]:8080"));
    EXPECT_EQ(text(v6.xmltvUrl()), "http://[2001:db8::5]:8080/xmltv.php?username=u&password=p");
    EXPECT_EQ(text(xtreamLiveUrlCandidates(v6, 7).first()), "http://[2001:db8::5]:8080/u/p/7");
    EXPECT_EQ(text(xtreamVodUrlCandidates(v6, QString(), QStringLiteral("movie"), 7).last()), "http://[2001:db8::5]:8080/movie/u/p/7");
    const XtreamCode code(ServerOrigin::fromUrl(v6.url()), QStringLiteral("u"), QStringLiteral("p"), systemScheduler());
    EXPECT_EQ(text(code.http().apiUri().toString(QUrl::FullyEncoded)), "http://[2001:db8::5]:8080/player_api.php?username=u&password=p");
    EXPECT_EQ(code.http().apiUri().port(), 8080);
}

TEST(XtreamAddressesTest, LiveCandidates)
{
    EXPECT_EQ(xtreamLiveUrlCandidates(panel(QStringLiteral("http://p.example:8080/panel/")), 42),
        (QStringList{"http://p.example:8080/u/p/42", "http://p.example:8080/live/u/p/42.ts", "http://p.example:8080/live/u/p/42.m3u8",
            "http://p.example:8080/u/p/42.ts", "http://p.example:8080/u/p/42.m3u8", "http://p.example:8080/live/u/p/42"}));
}

TEST(XtreamAddressesTest, OnDemandCandidates)
{
    const ProviderEndpoint endpoint = panel(QStringLiteral("http://p.example"));
    const QString base = QStringLiteral("http://p.example:80/movie/u/p/9");
    const QStringList common = {"mkv", "mp4", "avi", "ts", "m3u8", "mpg", "mpeg", "flv", "mov", "m4v", "wmv"};
    // Puts the bare address without extension last. The lambda's deduced return type is a value,
    // so the local list is not returned by reference.
    const auto expected = [&](const QString& kindBase, const QStringList& extensions) {
        QStringList list;
        for (const QString& extension : extensions) list << kindBase + u'.' + extension;
        return list << kindBase;
    };

    const QStringList plain = xtreamVodUrlCandidates(endpoint, QString(), QStringLiteral("movie"), 9);
    EXPECT_EQ(plain, expected(base, common));
    EXPECT_EQ(plain.size(), 12);

    // A known extension moves to the front instead of being repeated, so the list keeps its
    // length.
    const QStringList mp4 = xtreamVodUrlCandidates(endpoint, QStringLiteral("mp4"), QStringLiteral("movie"), 9);
    EXPECT_EQ(mp4, expected(base, QStringList{"mp4", "mkv", "avi", "ts", "m3u8", "mpg", "mpeg", "flv", "mov", "m4v", "wmv"}));

    // The dot, capitals, spaces and "?token=1" are removed, and both names lead in the order
    // given; "avi" is then the first common one left.
    const QStringList mixed = xtreamVodUrlCandidates(endpoint, QStringLiteral(".MKV | mp4?token=1"), QStringLiteral("movie"), 9);
    EXPECT_EQ(mixed.mid(0, 3), (QStringList{base + ".mkv", base + ".mp4", base + ".avi"}));
    EXPECT_EQ(mixed.size(), 12);

    // "webm" is not among the eleven common extensions, so it adds one: 1 + 11 + 1 for the bare
    // address = 13.
    EXPECT_EQ(xtreamVodUrlCandidates(endpoint, QStringLiteral("webm"), QStringLiteral("movie"), 9).size(), 13);
    EXPECT_TRUE(xtreamVodUrlCandidates(endpoint, QString(), QStringLiteral("series"), 9).first().startsWith(QStringLiteral("http://p.example:80/series/u/p/9.")));
    // The kind is matched by case: "Series" is not "series" and falls back to the movie path.
    EXPECT_TRUE(xtreamVodUrlCandidates(endpoint, QString(), QStringLiteral("Series"), 9).first().startsWith(base));
}

TEST(XtreamAddressesTest, ContainerExtensions)
{
    struct Case {
        const char* text;
        QStringList extensions;
    };
    // Names split at | , ; / and white space, lose a leading dot and are lowered before duplicates
    // are dropped, so three spellings of mkv leave one. A "?" cuts off what follows it, except at
    // the start, where "?odd" is kept whole.
    const std::vector<Case> cases = {
        {".MKV|mp4?x=1", {"mkv", "mp4"}},
        {"mp4, mkv; avi / ts  m3u8", {"mp4", "mkv", "avi", "ts", "m3u8"}},
        {"mkv|MKV|.mkv", {"mkv"}},
        {"?odd", {"?odd"}},
        {"  |, ", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseContainerExtensions(QString::fromLatin1(c.text)), c.extensions) << c.text;
    }
}

} // namespace
} // namespace tavelin
