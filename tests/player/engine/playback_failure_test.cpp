/*
 * Pins the rules that turn an engine's error text into a failure class, a wait and a next attempt,
 * using plain values with no engine or timer. Text to be judged passes through scrubErrorText
 * first, which lower-cases it and takes addresses out; classifyError and the yes-or-no checks then
 * work on the result. retryAfterFromText and retryDelay are given the raw text instead.
 * nextCandidate walks the ladder of attempts, and the last test fixes the strings and keys by
 * which failures are reported.
 */
#include "app/player/engine/playback_failure.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using std::chrono::milliseconds;

TEST(PlaybackFailureTest, ClassifiesEngineTexts)
{
    struct Case {
        const char* text;
        PlaybackFailureClass expected;
    };
    // Scrubbing comes before classifying, which decides the first case: the 404 sits in the
    // address and goes with it, and the 503 that stays has no class of its own, so the result is
    // unknown. A status number is not required either, as "Account expired" shows.
    const std::vector<Case> cases = {
        {"server returned error 503 Service Unavailable http://h.example/live/u/p/404.ts", PlaybackFailureClass::unknown},
        {"Server returned 403 Forbidden", PlaybackFailureClass::credentialsRejected},
        {"error 404 Not Found", PlaybackFailureClass::contentUnavailable},
        {"tcp: connection timed out", PlaybackFailureClass::transientNetwork},
        {"Account expired", PlaybackFailureClass::credentialsRejected},
        {"HTTP error 401", PlaybackFailureClass::credentialsRejected},
        {"moov atom not found", PlaybackFailureClass::contentUnavailable},
        {"Could not open codec h264_vaapi", PlaybackFailureClass::codecIncompatible},
        {"no video after timeout", PlaybackFailureClass::transientNetwork},
        {"open failed", PlaybackFailureClass::unknown},
        // Digits inside a longer number are not a status.
        {"read 4040 bytes", PlaybackFailureClass::unknown},
        // Texts real mpv gives for failing loopback addresses.
        {"ffmpeg: tcp: Connection to tcp://127.0.0.1:9 failed: Connection refused", PlaybackFailureClass::transientNetwork},
        {"ffmpeg: http: HTTP error 404 Not Found", PlaybackFailureClass::contentUnavailable},
        {"ffmpeg: http: HTTP error 403 Forbidden", PlaybackFailureClass::credentialsRejected},
        {"Failed to recognize file format.", PlaybackFailureClass::contentUnavailable},
        {"ffmpeg: http: Will reconnect at 0 in 0 second(s), error=Connection timed out.", PlaybackFailureClass::transientNetwork},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyError(scrubErrorText(QString::fromLatin1(c.text))), c.expected) << c.text;
    }
}

TEST(PlaybackFailureTest, UrlsNeverReachTheTests)
{
    const QString raw = u"Failed to open http://panel.example:8080/live/user/secret/404.ts?token=abc Now"_qs;
    const QString scrubbed = scrubErrorText(raw);
    // The three spaces are the one before the address, the single one put in its place and the one
    // after it.
    EXPECT_EQ(scrubbed, u"failed to open   now"_qs);
    EXPECT_FALSE(scrubbed.contains(u"secret"_qs));
    // The 404 of the address is not a 404 of the reply.
    EXPECT_EQ(classifyError(scrubbed), PlaybackFailureClass::unknown);
    EXPECT_FALSE(isSourceFailure(scrubbed));
}

TEST(PlaybackFailureTest, TextTests)
{
    EXPECT_FALSE(isTooManyRequests(scrubErrorText(u"got 4290 bytes"_qs)));
    EXPECT_TRUE(isTooManyRequests(scrubErrorText(u"HTTP error 429 Too Many Requests"_qs)));
    // The phrase is enough without the number, while 4290 above must not count as 429.
    EXPECT_TRUE(isTooManyRequests(scrubErrorText(u"Too Many Requests"_qs)));

    EXPECT_EQ(retryAfterFromText(u"429, Retry-After: 3"_qs), std::chrono::seconds(3));
    EXPECT_EQ(retryAfterFromText(u"retry-after:12"_qs), std::chrono::seconds(12));
    // The hyphen and colon are part of the match; letter case and a space after the colon are not.
    EXPECT_EQ(retryAfterFromText(u"retry after 3"_qs), std::nullopt);

    for (const char* benign : {"h264: non-existing PPS 0 referenced", "Invalid NAL unit size", "error while decoding MB 3 4",
             "Invalid pts 123", "stream is not seekable", "dropped frame"}) {
        EXPECT_TRUE(isBenignEngineMessage(scrubErrorText(QString::fromLatin1(benign)))) << benign;
    }
    EXPECT_FALSE(isBenignEngineMessage(scrubErrorText(u"HTTP error 404 Not Found"_qs)));
    // The letters "pts" inside a longer word must not make a message benign, or real errors would
    // be dropped as noise.
    EXPECT_FALSE(isBenignEngineMessage(scrubErrorText(u"wptsv parameter"_qs)));

    EXPECT_TRUE(isSourceFailure(scrubErrorText(u"HTTP error 405 Method Not Allowed"_qs)));
    EXPECT_TRUE(isSourceFailure(scrubErrorText(u"Mime-type: text/html"_qs)));
    EXPECT_TRUE(isDecoderFailure(scrubErrorText(u"Failed to create VDPAU decoder"_qs)));
    EXPECT_FALSE(isDecoderFailure(scrubErrorText(u"HTTP error 404 Not Found"_qs)));
}

TEST(PlaybackFailureTest, RetryDelays)
{
    struct Case {
        const char* text;
        int n;
        milliseconds expected;
    };
    // The plain wait is 200 ms doubled n times and capped at 5000: n=3 gives 1600, n=9 would give
    // 102400 and is cut to 5000. A 429 waits at least 2000, so n=3 is raised from 1600 while n=4
    // keeps its 3200. A Retry-After value replaces the computed wait but obeys the same cap, so 12
    // s becomes 5000.
    const std::vector<Case> cases = {
        {"HTTP error 404", 0, milliseconds(200)},
        {"429 Too Many Requests, Retry-After: 3", 1, milliseconds(3000)},
        {"429, retry-after: 12", 2, milliseconds(5000)},
        {"429 Too Many Requests", 1, milliseconds(2000)},
        {"429 Too Many Requests", 3, milliseconds(2000)},
        {"429 Too Many Requests", 4, milliseconds(3200)},
        {"something", 1, milliseconds(400)},
        {"something", 3, milliseconds(1600)},
        {"something", 9, milliseconds(5000)},
        {"something", 40, milliseconds(5000)},
    };
    for (const Case& c : cases) EXPECT_EQ(retryDelay(QString::fromLatin1(c.text), c.n), c.expected) << c.text << " n=" << c.n;
}

TEST(PlaybackFailureTest, LadderOverTwoAddressesAndTwoUserAgents)
{
    // Starts from the default candidate and feeds each result back in until nothing follows.
    // Hardware decoding changes fastest, then the address, then the user agent, giving 2 x 2 x 2 =
    // 8 rungs.
    std::vector<OpenCandidate> ladder{OpenCandidate{}};
    while (const auto next = nextCandidate(ladder.back(), 2, true, 2)) ladder.push_back(*next);
    const std::vector<OpenCandidate> expected = {
        {0, 0, true}, {0, 0, false}, {1, 0, true}, {1, 0, false}, {0, 1, true}, {0, 1, false}, {1, 1, true}, {1, 1, false},
    };
    EXPECT_EQ(ladder, expected);
    // With no user agents or no addresses the ladder ends at once. With false as the third
    // argument the rung without hardware decoding is left out, so the next step is the second
    // address.
    EXPECT_EQ(nextCandidate({0, 0, true}, 2, true, 0), std::nullopt);
    EXPECT_EQ(nextCandidate({0, 0, true}, 0, true, 2), std::nullopt);
    EXPECT_EQ(nextCandidate({0, 0, true}, 2, false, 2), (OpenCandidate{1, 0, true}));
}

TEST(PlaybackFailureTest, FailureCodesAndKeys)
{
    // These strings are compared literally because they leave the program's own types; the
    // controller's watch_error event carries them as its reason.
    EXPECT_EQ(wireText(PlayerFailureCode::codecIncompatible), u"codec_incompatible"_qs);
    EXPECT_EQ(wireText(PlayerFailureCode::missingParams), u"missing_params"_qs);
    EXPECT_EQ(wireText(PlayerFailureCode::noAccount), u"no_account"_qs);
    EXPECT_EQ(wireText(PlayerFailureCode::sourceUnavailable), u"source_unavailable"_qs);
    EXPECT_EQ(wireText(PlayerFailureCode::streamLost), u"stream_lost"_qs);
    EXPECT_EQ(messageKey(PlaybackFailureClass::unknown), u"player_error_playback_failed"_qs);
    EXPECT_EQ(failureCode(PlaybackFailureClass::unknown), PlayerFailureCode::playbackFailed);
    EXPECT_EQ(messageKey(PlaybackFailureClass::transientNetwork), u"player_error_transient_network"_qs);
    EXPECT_EQ(failureCode(PlaybackFailureClass::credentialsRejected), PlayerFailureCode::credentialsRejected);
}

} // namespace
} // namespace tavelin
