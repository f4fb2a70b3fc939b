/*
 * Checks, without starting a player, how the fields of an EngineAttempt turn into the ordered list
 * of options meant for mpv. The smaller builders, for user agents, subtitle languages, lavf
 * options, header fields and merged request headers, are tested alone; engineOptionsFor() is then
 * run on a full live attempt and on an on-demand one. The live test spells out its whole list
 * except the lavf entry, which it takes from buildLavfOptions() because that text has its own
 * test.
 */
#include "app/player/engine/engine_options.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// std::get throws when the option holds a QStringList, so this serves text options only. A missing
// name gives "<absent>", which fails the comparison with a readable message.
QString textOf(const EngineOptions& options, const QString& name)
{
    for (const EngineOption& option : options) {
        if (option.name == name) return std::get<QString>(option.value);
    }
    return QStringLiteral("<absent>");
}

// The pointer leads into the list passed in and is valid no longer than that list. A temporary may
// be passed as long as the result is compared within the same expression.
const EngineOption* find(const EngineOptions& options, const QString& name)
{
    for (const EngineOption& option : options) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

TEST(EngineOptionsTest, UserAgentsAndDefaultHeaders)
{
    EXPECT_EQ(userAgentForIndex(0), QStringLiteral("Firefox/140.0"));
    EXPECT_EQ(userAgentForIndex(1), QStringLiteral("VLC/3.0.21 LibVLC/3.0.21"));
    // An index outside the list must still give an agent: -4 gives the same text as 0, and 7 the
    // same as 1.
    EXPECT_EQ(userAgentForIndex(-4), userAgentForIndex(0));
    EXPECT_EQ(userAgentForIndex(7), userAgentForIndex(1));

    const OrderedTextMap expected{{u"User-Agent"_qs, u"Firefox/140.0"_qs}, {u"Accept"_qs, u"*/*"_qs}, {u"Connection"_qs, u"keep-alive"_qs}};
    EXPECT_EQ(defaultRequestHeaders(), expected);
    EXPECT_EQ(*defaultRequestHeaders(u"UA/2"_qs).find(u"User-Agent"_qs), u"UA/2"_qs);
}

TEST(EngineOptionsTest, SubtitleLanguages)
{
    // A code without an alias list comes back as it is, as pt shows. German and French carry two
    // three-letter codes, since media files label them with either one (ger or deu, fre or fra).
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"tr", "tur,tr,turkish,tur-TR"}, {"en", "eng,en,english,en-US"}, {"de", "ger,deu,de,german,de-DE"},
        {"es", "spa,es,spanish,es-ES"}, {"fr", "fre,fra,fr,french,fr-FR"}, {"it", "ita,it,italian,it-IT"}, {"pt", "pt"},
    };
    for (const auto& [language, expected] : cases) {
        EXPECT_EQ(subtitleLanguagesFor(QString::fromLatin1(language)), QString::fromLatin1(expected)) << language;
    }
}

TEST(EngineOptionsTest, RemoteItemsMayNotReachLocalFiles)
{
    // The first argument stands for live, the second for remote. Only the live local form here has
    // allowed_extensions=ALL and the data and file protocols; with those, a playlist from a server
    // could name a path on this machine as a segment.
    EXPECT_EQ(buildLavfOptions(true, false),
        u"seg_max_retry=5,strict=experimental,allowed_extensions=ALL,protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto,rtmp,"
        "rtsp],fflags=+nobuffer+discardcorrupt+flush_packets"_qs);
    EXPECT_EQ(buildLavfOptions(false, true),
        u"seg_max_retry=5,strict=experimental,protocol_whitelist=[udp,rtp,tcp,tls,http,https,crypto,rtmp,rtsp],fflags=+discardcorrupt"_qs);

    // The scheme is matched without regard to case, and the drive letter in C:/media/a.mp4 must
    // not pass for a URL scheme.
    const std::vector<std::pair<const char*, bool>> urls = {
        {"http://panel.example/live/u/p/1.ts", true}, {"HTTPS://x.example/a.m3u8", true}, {"rtmp://x.example/live", true},
        {"file:///tmp/a.mp4", false}, {"/tmp/a.mp4", false}, {"C:/media/a.mp4", false},
    };
    for (const auto& [url, remote] : urls) EXPECT_EQ(isRemoteMediaUrl(QString::fromLatin1(url)), remote) << url;

    // Nothing but the address says that this attempt is remote, so engineOptionsFor() has to work
    // it out from the url.
    EngineAttempt attempt;
    attempt.url = u"http://panel.example/movie/u/p/7.mkv"_qs;
    EXPECT_EQ(textOf(engineOptionsFor(attempt), u"demuxer-lavf-o"_qs), buildLavfOptions(false, true));
}

TEST(EngineOptionsTest, HeaderFieldsKeepEveryEntryWholeAndRefuseInjection)
{
    struct Case {
        const char* label;
        OrderedTextMap headers;
        QStringList expected;
    };
    // Values are cleaned but bad names drop the entry whole. The value "t\r\nX-Evil: 1" loses its
    // line break and becomes "tX-Evil: 1", still inside X-Token, while a name with a space, a
    // colon or no characters leaves nothing behind.
    const std::vector<Case> cases = {
        {"a comma stays inside its entry", {{u"Referer"_qs, u"R"_qs}, {u"X-Token"_qs, u"a,b"_qs}}, {u"Referer: R"_qs, u"X-Token: a,b"_qs}},
        {"control characters and blanks only", {{u"X-Empty"_qs, u" \t\r\n\x01 "_qs}, {u"X-Kept"_qs, u"1"_qs}}, {u"X-Kept: 1"_qs}},
        {"the user agent has its own option", {{u"USER-AGENT"_qs, u"x"_qs}, {u"user-agent"_qs, u"y"_qs}, {u"A"_qs, u"1"_qs}}, {u"A: 1"_qs}},
        {"a value cannot start a new header line", {{u"X-Token"_qs, u"t\r\nX-Evil: 1"_qs}}, {u"X-Token: tX-Evil: 1"_qs}},
        {"names must be tokens", {{u"X-Evil: 1\r\nX"_qs, u"v"_qs}, {u"Bad Name"_qs, u"v"_qs}, {u""_qs, u"v"_qs}, {u"Ok_1"_qs, u"v"_qs}},
            {u"Ok_1: v"_qs}},
        {"percent signs are plain text", {{u"X"_qs, u"100%"_qs}}, {u"X: 100%"_qs}},
    };
    for (const Case& c : cases) EXPECT_EQ(buildHttpHeaderFields(c.headers), c.expected) << c.label;
}

TEST(EngineOptionsTest, MediaRequestHeadersLetTheItemReplaceDefaults)
{
    // The lower-case accept removes the default Accept instead of joining it. It does not take
    // over the old place: it keeps its own spelling and follows Connection, in the item's order.
    const OrderedTextMap item{{u"accept"_qs, u"video/*"_qs}, {u"Referer"_qs, u"R"_qs}};
    const OrderedTextMap expected{{u"User-Agent"_qs, u"UA"_qs}, {u"Connection"_qs, u"keep-alive"_qs}, {u"accept"_qs, u"video/*"_qs},
        {u"Referer"_qs, u"R"_qs}};
    EXPECT_EQ(mediaRequestHeaders(u"UA"_qs, item), expected);
}

TEST(EngineOptionsTest, OptionsOfALiveAttemptInOrder)
{
    EngineAttempt attempt;
    // The line break at the end of the referer must be gone from both places it goes to, the
    // referrer option and the header fields.
    attempt.headers = {{u"referer"_qs, u"http://ref.example/\r\n"_qs}, {u"X-Token"_qs, u"a,b"_qs}};
    attempt.hardwareDecoding = false;
    attempt.live = true;
    attempt.preferredLanguage = u"tr"_qs;
    attempt.userAgent = u"VLC/3.0.21 LibVLC/3.0.21"_qs;
    attempt.url = u"http://panel.example/live/1.ts"_qs;
    // Order counts in this comparison. Against the on-demand test below, live halves the network
    // timeout (30, not 60) and the probe size (5000000, not 10000000), and turns force-seekable
    // off.
    const EngineOptions expected{
        {u"user-agent"_qs, u"VLC/3.0.21 LibVLC/3.0.21"_qs},
        {u"network-timeout"_qs, u"30"_qs},
        {u"tls-verify"_qs, u"yes"_qs},
        {u"hr-seek"_qs, u"no"_qs},
        {u"cache"_qs, u"yes"_qs},
        {u"cache-on-disk"_qs, u"no"_qs},
        {u"hwdec"_qs, u"no"_qs},
        {u"audio-fallback-to-null"_qs, u"yes"_qs},
        {u"vd-lavc-dr"_qs, u"no"_qs},
        {u"demuxer-lavf-hacks"_qs, u"yes"_qs},
        {u"demuxer-lavf-analyzeduration"_qs, u"2"_qs},
        {u"demuxer-lavf-probesize"_qs, u"5000000"_qs},
        {u"demuxer-lavf-o"_qs, buildLavfOptions(true, true)},
        {u"stream-lavf-o"_qs, u"reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,reconnect_delay_max=5"_qs},
        {u"force-seekable"_qs, u"no"_qs},
        {u"demuxer-max-back-bytes"_qs, u"0"_qs},
        {u"demuxer-seekable-cache"_qs, u"no"_qs},
        {u"slang"_qs, u"tur,tr,turkish,tur-TR"_qs},
        {u"subs-with-matching-audio"_qs, u"no"_qs},
        {u"referrer"_qs, u"http://ref.example/"_qs},
        {u"http-header-fields"_qs, QStringList{u"referer: http://ref.example/"_qs, u"X-Token: a,b"_qs}},
    };
    EXPECT_EQ(engineOptionsFor(attempt), expected);
}

TEST(EngineOptionsTest, OnDemandAttemptWithoutHeaders)
{
    // live and hardwareDecoding keep their defaults, which the checks below show to be on demand
    // with hwdec at auto.
    EngineAttempt attempt;
    attempt.preferredLanguage = u"en"_qs;
    attempt.userAgent = u"Firefox/140.0"_qs;
    attempt.url = u"http://panel.example/movie/7.mp4"_qs;
    const EngineOptions options = engineOptionsFor(attempt);
    EXPECT_EQ(textOf(options, u"network-timeout"_qs), u"60"_qs);
    EXPECT_EQ(textOf(options, u"hwdec"_qs), u"auto"_qs);
    EXPECT_EQ(textOf(options, u"demuxer-lavf-analyzeduration"_qs), u"5"_qs);
    EXPECT_EQ(textOf(options, u"demuxer-lavf-probesize"_qs), u"10000000"_qs);
    EXPECT_EQ(textOf(options, u"force-seekable"_qs), u"yes"_qs);
    // These options must be left out of the list altogether, not set to an empty text.
    EXPECT_EQ(find(options, u"demuxer-max-back-bytes"_qs), nullptr);
    EXPECT_EQ(find(options, u"referrer"_qs), nullptr);
    EXPECT_EQ(find(options, u"http-header-fields"_qs), nullptr);

    // Headers that clean away to nothing set neither option.
    attempt.headers = {{u"Referer"_qs, u"\r\n"_qs}, {u"User-Agent"_qs, u"x"_qs}};
    EXPECT_EQ(find(engineOptionsFor(attempt), u"referrer"_qs), nullptr);
    EXPECT_EQ(find(engineOptionsFor(attempt), u"http-header-fields"_qs), nullptr);
}

} // namespace
} // namespace tavelin
