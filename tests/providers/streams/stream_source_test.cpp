/*
 * Checks how a panel account, a content type, an id and an extension turn into a stream source:
 * one address to open first, then an ordered list of fallbacks. The expected addresses are put
 * together from shared constants, kBase for the server and kCreds for the encoded user name and
 * password. Live channels, on-demand items and refused input are tested apart, and a refusal comes
 * back as a failed Result whose message is compared.
 */
#include "app/providers/streams/stream_source.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// The space and the slash in the credentials make a missing percent-encoding show, and the "/sub"
// path must not turn up in a stream address.
const ProviderEndpoint kPanel{QStringLiteral("al ice"), QStringLiteral("p/w"), QStringLiteral("http://panel.example:8080/sub"),
    AccountSourceType::xtream};
const QString kBase = QStringLiteral("http://panel.example:8080");
// The password's slash has to be %2F, because a bare one would split it into two path segments.
const QString kCreds = QStringLiteral("al%20ice/p%2Fw");

TEST(XtreamStreamSource, LiveChannelOpensTheBareAddressFirst)
{
    const Result<StreamSource> result = xtreamStreamSource(kPanel, QStringLiteral("live"), QStringLiteral("42"), QString(), QStringLiteral("News"), std::nullopt);
    ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
    const StreamSource& source = *result.value();
    EXPECT_EQ(source.streamId, QStringLiteral("42"));
    EXPECT_EQ(source.contentType, QStringLiteral("live"));
    EXPECT_EQ(source.title, QStringLiteral("News"));
    EXPECT_EQ(source.url, kBase + u'/' + kCreds + QStringLiteral("/42"));
    // QStringList equality compares position by position, so this fixes the order of the fallbacks
    // as well as their content.
    const QStringList fallbacks = {
        kBase + QStringLiteral("/live/") + kCreds + QStringLiteral("/42.ts"),
        kBase + QStringLiteral("/live/") + kCreds + QStringLiteral("/42.m3u8"),
        kBase + u'/' + kCreds + QStringLiteral("/42.ts"),
        kBase + u'/' + kCreds + QStringLiteral("/42.m3u8"),
        kBase + QStringLiteral("/live/") + kCreds + QStringLiteral("/42"),
    };
    EXPECT_EQ(source.fallbackUrls, fallbacks);
    EXPECT_TRUE(source.headers.isEmpty());
    EXPECT_FALSE(source.durationSecs);
}

TEST(XtreamStreamSource, FilmsAndEpisodesTryTheirOwnExtensionFirst)
{
    const Result<StreamSource> film = xtreamStreamSource(kPanel, QStringLiteral("movie"), QStringLiteral("7"), QStringLiteral("MKV"), QStringLiteral("Film"), std::nullopt);
    ASSERT_TRUE(film.isSuccess());
    const QString movieBase = kBase + QStringLiteral("/movie/") + kCreds + QStringLiteral("/7");
    EXPECT_EQ(film.value()->url, movieBase + QStringLiteral(".mkv"));
    QStringList expected;
    // "mkv" is left out because it already is the first address: "MKV" is lowered to ".mkv" and
    // not offered twice.
    for (const char* ext : {"mp4", "avi", "ts", "m3u8", "mpg", "mpeg", "flv", "mov", "m4v", "wmv"}) expected.append(movieBase + u'.' + QString::fromLatin1(ext));
    expected.append(movieBase);
    EXPECT_EQ(film.value()->fallbackUrls, expected);

    const Result<StreamSource> episode = xtreamStreamSource(kPanel, QStringLiteral("series"), QStringLiteral("9001"), QStringLiteral("mp4"), QStringLiteral("S01E02"), 2700);
    ASSERT_TRUE(episode.isSuccess());
    EXPECT_EQ(episode.value()->url, kBase + QStringLiteral("/series/") + kCreds + QStringLiteral("/9001.mp4"));
    EXPECT_EQ(episode.value()->fallbackUrls.last(), kBase + QStringLiteral("/series/") + kCreds + QStringLiteral("/9001"));
    EXPECT_EQ(episode.value()->durationSecs, 2700);
    EXPECT_EQ(episode.value()->title, QStringLiteral("S01E02"));
    EXPECT_EQ(episode.value()->contentType, QStringLiteral("series"));
}

TEST(XtreamStreamSource, RefusedItems)
{
    struct Case {
        ProviderEndpoint endpoint;
        const char* type;
        const char* id;
        const char* message;
    };
    // Without a scheme no server origin can be built, so this endpoint fails even with a valid
    // type and id.
    const ProviderEndpoint noServer{QStringLiteral("u"), QStringLiteral("secretpass"), QStringLiteral("panel.example"), AccountSourceType::xtream};
    // Zero, negative and non-numeric ids are refused, and the type is matched by case, so "Live"
    // is unknown although "live" is not.
    const std::vector<Case> cases = {
        {kPanel, "live", "0", "Invalid stream id \"0\" for live"},
        {kPanel, "movie", "-3", "Invalid stream id \"-3\" for movie"},
        {kPanel, "series", "abc", "Invalid stream id \"abc\" for series"},
        {kPanel, "live", "", "Invalid stream id \"\" for live"},
        {kPanel, "radio", "5", "Unknown content type \"radio\""},
        {kPanel, "Live", "5", "Unknown content type \"Live\""},
        {noServer, "live", "5", "Error building stream source: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Result<StreamSource> result = xtreamStreamSource(c.endpoint, QString::fromLatin1(c.type), QString::fromLatin1(c.id), QString(), QStringLiteral("t"), std::nullopt);
        ASSERT_FALSE(result.isSuccess());
        // Only the start is compared, as the origin failure adds its own detail after the colon.
        EXPECT_TRUE(result.errorMessage().startsWith(QString::fromLatin1(c.message))) << result.errorMessage().toStdString();
    }
}

} // namespace
} // namespace tavelin
