/*
 * Runs the playlist parser over files kept on disk, then checks which stream addresses and content
 * types are accepted. The files lie under the directory named by TAVELIN_SHARED_DIR; without it
 * the SetUp shared by both fixture classes skips their tests. One parameterised test holds each
 * file against two numbers, a count made by entriesWithAddress without the parser and a fixed one
 * from the Fixture table. M3uFixtureDetails looks closer at single files, and the last two tests
 * need no files at all.
 */
#include "app/providers/m3u/m3u_parser.h"
#include "app/providers/m3u/m3u_playlist.h"
#include "app/providers/streams/stream_url_policy.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// The real-world playlists, read where they lie.
QString fixtureDir()
{
    const QByteArray shared = qgetenv("TAVELIN_SHARED_DIR");
    // An unset variable gives an empty name, which SetUp takes as the sign to skip. Without this
    // branch the path would be resolved against the working directory.
    return shared.isEmpty() ? QString() : QDir(QString::fromLocal8Bit(shared)).filePath(QStringLiteral("testdata/m3u"));
}

QByteArray readFixture(const QString& name)
{
    QFile in(QDir(fixtureDir()).filePath(name));
    // A file that cannot be opened reads as empty, so the parameterised test asserts that there
    // are bytes before it compares counts; otherwise a file expected to give 0 channels would pass
    // unread.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Address lines that follow an #EXTINF line, counted without the parser:
// each is one entry that should become a channel.
int entriesWithAddress(const QString& text)
{
    // Licence marks are not looked at here, while the parser drops licensed entries, so a fixture
    // that holds one would count higher here than in the parser.
    int count = 0;
    bool pending = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        // Any other #EXT-X- tag belongs to a stream manifest and ends the count, as it ends the
        // parse. The KODIPROP spelling only carries options for an entry.
        if (line.startsWith(QLatin1StringView("#EXT-X-")) && !line.startsWith(QLatin1StringView("#EXT-X-KODIPROP"))) break;
        // A second #EXTINF before any address changes nothing: the two lines together still make
        // one entry.
        if (line.startsWith(QLatin1StringView("#EXTINF"))) pending = true;
        else if (!line.isEmpty() && !line.startsWith(u'#') && pending) {
            ++count;
            // Only the first address after an #EXTINF counts; a further one without its own
            // #EXTINF is no entry.
            pending = false;
        }
    }
    return count;
}

// A playlist path relative to the fixture directory and the number of channels it must give.
struct Fixture {
    const char* file;
    int channels;
};

class M3uFixtureTest : public ::testing::TestWithParam<Fixture> {
protected:
    void SetUp() override
    {
        // A machine without the files reports skipped tests, not failed ones; skipping in SetUp
        // also keeps the test body from running.
        if (fixtureDir().isEmpty() || !QDir(fixtureDir()).exists()) {
            GTEST_SKIP() << "playlist fixtures not found (TAVELIN_SHARED_DIR/testdata/m3u)";
        }
    }
};

TEST_P(M3uFixtureTest, EveryEntryWithAnAddressBecomesAChannel)
{
    const QByteArray bytes = readFixture(QString::fromLatin1(GetParam().file));
    ASSERT_FALSE(bytes.isEmpty());
    const QString text = QString::fromUtf8(bytes);
    const M3uParseResult result = parseM3u(bytes, QStringLiteral("Uncategorized"));
    EXPECT_EQ(result.channels.size(), entriesWithAddress(text));
    // The independent count alone would also agree if both sides went wrong in the same way, for
    // instance both at 0; the fixed number catches that.
    EXPECT_EQ(result.channels.size(), GetParam().channels);
    QSet<QString> ids;
    for (const LiveStream& channel : result.channels) {
        EXPECT_FALSE(channel.name.isEmpty());
        EXPECT_FALSE(channel.url.isEmpty());
        // What follows a pipe in an address line is header data and must have been split off.
        EXPECT_FALSE(channel.url.contains(u'|'));
        ASSERT_TRUE(channel.streamId.has_value());
        EXPECT_EQ(channel.streamId->size(), 10);
        EXPECT_FALSE(ids.contains(*channel.streamId)) << "repeated stream id " << channel.streamId->toStdString();
        ids.insert(*channel.streamId);
        bool known = false;
        // A channel must not point to a category that the result does not list.
        for (const MediaCategory& category : result.categories) known = known || category.id == channel.categoryId;
        EXPECT_TRUE(known) << channel.categoryId.toStdString();
    }
}

// The two files with 0 channels are not failures of the parser: one is a stream manifest, the
// other has addresses without #EXTINF lines. Both are used again further down.
INSTANTIATE_TEST_SUITE_P(RealPlaylists, M3uFixtureTest,
    ::testing::Values(Fixture{"parser-fixtures/base.m3u", 6}, Fixture{"parser-fixtures/comment.m3u", 1},
        Fixture{"parser-fixtures/duplicate.m3u", 2}, Fixture{"parser-fixtures/kodi.m3u", 1}, Fixture{"parser-fixtures/pipe.m3u", 2},
        Fixture{"parser-fixtures/url_tvg.m3u", 1}, Fixture{"parser-fixtures/user_agent.m3u", 1},
        Fixture{"parser-fixtures/vlcopt.m3u", 1}, Fixture{"edge-fixtures/playlist.m3u", 5},
        Fixture{"edge-fixtures/playlist_bad_extinf_format.m3u", 1}, Fixture{"edge-fixtures/playlist_missing_inf.m3u", 0},
        Fixture{"edge-fixtures/playlist_no_header.m3u", 1}, Fixture{"edge-fixtures/playlist_stream_info.m3u", 0},
        Fixture{"edge-fixtures/playlist_with_separators.m3u", 2}, Fixture{"xtream-export/m3u8.m3u", 4},
        Fixture{"xtream-export/m3u_plus.m3u", 4}, Fixture{"xtream-export/m3u_plus_unencoded_logo.m3u", 4}),
    [](const ::testing::TestParamInfo<Fixture>& info) {
        std::string name = info.param.file;
        for (char& c : name) {
            // Test names may hold only letters, digits and underscores, so
            // parser-fixtures/base.m3u becomes parser_fixtures_base_m3u. The cast matters because
            // isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

// Lets plain TEST_F tests share the skip in SetUp. They have no parameter, so neither they nor
// SetUp may call GetParam.
class M3uFixtureDetails : public M3uFixtureTest {};

TEST_F(M3uFixtureDetails, HeadersGroupsAndGuidesLandWhereTheyBelong)
{
    const M3uParseResult pipe = parseM3u(readFixture(QStringLiteral("parser-fixtures/pipe.m3u")), QString());
    ASSERT_EQ(pipe.channels.size(), 2);
    EXPECT_EQ(pipe.channels[0].url, u"http://192.54.104.122:8080/d/abcdef/video.mp4");
    EXPECT_EQ(pipe.channels[0].httpHeaders->find(QStringLiteral("Referer"))->toStdString(), "http://180upload.abc/embed-uaqmgcckhpcl.html");
    EXPECT_TRUE(pipe.channels[0].httpHeaders->find(QStringLiteral("User-Agent"))->startsWith(u"Mozilla/5.0 (Windows NT 6.1"));
    EXPECT_TRUE(pipe.channels[1].httpHeaders->find(QStringLiteral("User-Agent"))->contains(u"Macintosh"));
    EXPECT_EQ(*pipe.channels[1].httpHeaders->find(QStringLiteral("Referer")), u"http://test.abc/blank.html");

    const M3uParseResult kodi = parseM3u(readFixture(QStringLiteral("parser-fixtures/kodi.m3u")), QString());
    EXPECT_EQ(kodi.guideUrl, QStringLiteral("https://github.com/LITUATUI/M3UPT/raw/main/epg/epg-vodafone.xml.gz"));
    ASSERT_EQ(kodi.channels.size(), 1);
    EXPECT_EQ(kodi.channels[0].categoryId, u"tv");
    EXPECT_EQ(*kodi.channels[0].httpHeaders->find(QStringLiteral("User-Agent")), u"RTP Play/2.0.26 (Linux;Android 11) ExoPlayerLib/2.11.8");

    const M3uParseResult base = parseM3u(readFixture(QStringLiteral("parser-fixtures/base.m3u")), QString());
    EXPECT_EQ(base.guideUrl, QStringLiteral("http://195.154.221.171/epg/guidealbania.xml.gz"));
    ASSERT_GE(base.channels.size(), 1);
    // Upper-case attribute names count; the logo keeps its commas.
    EXPECT_EQ(base.channels[0].channelId, QStringLiteral("CH1"));
    EXPECT_TRUE(base.channels[0].iconUrl->endsWith(u"2KNN9OHw1p.png"));
    EXPECT_EQ(*base.channels[0].httpHeaders->find(QStringLiteral("Referer")), u"http://player.livesports.pw/la2/");

    const M3uParseResult dup = parseM3u(readFixture(QStringLiteral("parser-fixtures/duplicate.m3u")), QString());
    ASSERT_EQ(dup.channels.size(), 2);
    // Both entries want the same id; the second takes the next number.
    EXPECT_EQ(dup.channels[1].streamId->toLongLong(), dup.channels[0].streamId->toLongLong() + 1);
    EXPECT_EQ(dup.guideUrl, QStringLiteral("http://195.154.221.171/epg/guidealbania.xml.gz"));

    const M3uParseResult plus = parseM3u(readFixture(QStringLiteral("xtream-export/m3u_plus.m3u")), QString());
    ASSERT_EQ(plus.channels.size(), 4);
    // An empty attribute counts as none: the field stays unset instead of holding empty text.
    EXPECT_FALSE(plus.channels[1].channelId.has_value()); // tvg-id=""
    EXPECT_FALSE(plus.channels[1].iconUrl.has_value());
    EXPECT_EQ(plus.categories.size(), 3);
}

TEST_F(M3uFixtureDetails, ManifestAndPlainListFallBackToOneChannel)
{
    const QString url = QStringLiteral("http://cdn.example/master.m3u8");
    for (const char* file : {"edge-fixtures/playlist_stream_info.m3u", "edge-fixtures/playlist_missing_inf.m3u"}) {
        SCOPED_TRACE(file);
        PlaylistParseJob job;
        job.bytes = readFixture(QString::fromLatin1(file));
        const PlaylistParseOutput output = parsePlaylistBytes(job);
        // Neither file yields a channel from the parse itself, although both begin with the M3U
        // header.
        EXPECT_TRUE(output.result.channels.isEmpty());
        EXPECT_TRUE(output.startsWithM3uHeader);
    }
    PlaylistParseJob manifest;
    manifest.bytes = readFixture(QStringLiteral("edge-fixtures/playlist_stream_info.m3u"));
    // This flag marks the manifest as a stream to be played from its own address.
    EXPECT_TRUE(parsePlaylistBytes(manifest).result.looksLikeHls);
}

TEST(StreamUrlPolicy, OnlyNetworkStreamSchemesReachThePlayer)
{
    // Schemes are matched without regard to case, and a blank in the path or an @ before a
    // multicast address does not rule an address out.
    for (const char* url : {"http://a/1", "HTTPS://a/1", "rtmp://a/live", "rtmps://a/live", "rtsp://a:554/s", "udp://@239.0.0.1:1234",
             "rtp://239.0.0.1:5004", "mms://media.example/live", "MMSH://media.example:8080/live?x=1", "http://a.example/a b"}) {
        EXPECT_TRUE(isAllowedStreamUrl(QString::fromLatin1(url))) << url;
    }
    // Refused are relative paths, local and script schemes, addresses without a usable host, and
    // port 65536, one above the highest. mmsx shows that the whole scheme must match, not just its
    // beginning.
    for (const char* url : {"Track1.mp4", "stream/chunklist.m3u8", "file:///etc/passwd", "javascript:alert(1)", "ftp://a/x", "", "http://",
             "http://a.example:65536/x", "http://-/x", "mmsx://a/x"}) {
        EXPECT_FALSE(isAllowedStreamUrl(QString::fromLatin1(url))) << url;
    }
}

TEST(PlaylistContentTypes, MediaButNotPlaylistTypes)
{
    // Case and parameters after the semicolon are ignored. application/dash+xml counts although it
    // is neither audio nor video by its prefix.
    for (const char* type : {"video/mp2t", "Video/MP4; charset=binary", "audio/aac", "application/dash+xml"}) {
        EXPECT_TRUE(isMediaContentType(type)) << type;
    }
    // The mpegurl types under audio/ are lists that must be read, so the prefix alone may not
    // decide. Generic types and an empty one say nothing about the body and are not media either.
    for (const char* type : {"audio/x-mpegurl", "audio/mpegurl", "application/vnd.apple.mpegurl", "application/x-mpegURL", "text/plain",
             "application/octet-stream", ""}) {
        EXPECT_FALSE(isMediaContentType(type)) << type;
    }
}

} // namespace
} // namespace tavelin
