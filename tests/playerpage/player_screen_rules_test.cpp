/*
 * These tests pin down the pure rules behind the player page: when the card for the next episode
 * shows, how an episode is labelled, how a time is written, how a picture fit is stored, and what
 * is handed to another device. The first two run tables in which each row pairs an input with its
 * expected result, and the row's text is printed on a mismatch. No window, engine or clock is
 * involved, so positions and lengths are plain arguments. The hand-over tests share a fixture that
 * builds the account and the input, which refers to its parts by pointer.
 */
#include "app/playerpage/player_screen_rules.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;

// One row of the table. decideUpNext both returns a decision and changes the flags passed to it,
// so a row holds the flags before the call and the flags expected after it.
struct UpNextCase {
    const char* what;
    UpNextInput input;
    UpNextFlags flags;
    UpNextDecision decision;
    UpNextFlags flagsAfter;
};

// Puts the times first because they vary most. The struct itself takes eligible, error and
// completed before them, so at(1190s, 1200s, false, true, true) is an eligible episode with an
// error, ten seconds before its end.
UpNextInput at(std::chrono::seconds position, std::chrono::seconds duration, bool completed = false, bool eligible = true, bool error = false)
{
    return UpNextInput{eligible, error, completed, position, duration};
}

// The first flag stands for a dismissed card, the second for having already moved on to the next
// episode.
constexpr UpNextFlags kFresh{};
constexpr UpNextFlags kDismissed{true, false};
constexpr UpNextFlags kAdvanced{false, true};
// Decisions that show no card have no stage and a count of zero; the comparison covers these
// fields too.
const UpNextDecision kHide{NextEpisodeStep::hide, std::nullopt, 0};
const UpNextDecision kKeep{NextEpisodeStep::keep, std::nullopt, 0};
const UpNextDecision kAdvance{NextEpisodeStep::advance, std::nullopt, 0};
const UpNextDecision kFallback{NextEpisodeStep::startFallback, std::nullopt, 0};
UpNextDecision compact() { return {NextEpisodeStep::show, NextEpisodeStage::compact, 0}; }
UpNextDecision countdown(int seconds) { return {NextEpisodeStep::show, NextEpisodeStage::countdown, seconds}; }

TEST(UpNextDecisionTest, FollowsTheEpisodeToItsEnd)
{
    // The card depends on the time left: 1200 - 1139 = 61 s hides it, 60 s shows the compact form
    // and 10 s starts the countdown. Part seconds are cut off, so 9.5 s reads 9, but 0.1 s still
    // reads 1 and not 0. An error leaves the flags alone, while an ineligible episode, a position
    // of 1 s and a seek back to 200 s left clear them. The 200 s episode takes another path: no
    // card during play, then a fallback countdown once completed, unless a flag is already set.
    const std::vector<UpNextCase> cases = {
        {"an error hides the card and keeps the choice", at(1190s, 1200s, false, true, true), kDismissed, kHide, kDismissed},
        {"without auto-play or a next episode nothing shows", at(1190s, 1200s, false, false), kDismissed, kHide, kFresh},
        {"the first seconds of a new episode forget the last one's choice", at(1s, 1200s), kAdvanced, kHide, kFresh},
        {"more than a minute left", at(1139s, 1200s), kFresh, kHide, kFresh},
        {"a minute left shows the card", at(1140s, 1200s), kFresh, compact(), kFresh},
        {"ten seconds left start the countdown", at(1190s, 1200s), kFresh, countdown(10), kFresh},
        {"part seconds count down whole", UpNextInput{true, false, false, 1190'500'000us, 1200s}, kFresh, countdown(9), kFresh},
        {"the last second still shows one", UpNextInput{true, false, false, 1199'900'000us, 1200s}, kFresh, countdown(1), kFresh},
        {"a dismissed card stays away", at(1195s, 1200s), kDismissed, kKeep, kDismissed},
        {"the end starts the next episode even when dismissed", at(1200s, 1200s, true), kDismissed, kAdvance, kDismissed},
        {"no time left advances", at(1200s, 1200s), kFresh, kAdvance, kFresh},
        {"seeking back out of the last minute offers it again", at(1000s, 1200s), kDismissed, kHide, kFresh},
        {"a short episode shows no card while it plays", at(190s, 200s), kFresh, kKeep, kFresh},
        {"a short episode counts down at its end", at(200s, 200s, true), kFresh, kFallback, kFresh},
        {"unless its card was dismissed", at(200s, 200s, true), kDismissed, kKeep, kDismissed},
        {"or it already moved on", at(200s, 200s, true), kAdvanced, kKeep, kAdvanced},
        {"no length yet counts as short", at(5s, 0s), kFresh, kKeep, kFresh},
    };
    for (const UpNextCase& c : cases) {
        // The rule writes to its flags, so it gets a copy and the constant row stays as it was.
        UpNextFlags flags = c.flags;
        EXPECT_EQ(decideUpNext(c.input, flags), c.decision) << c.what;
        EXPECT_EQ(flags, c.flagsAfter) << c.what;
    }
}

TEST(EpisodeLabelTest, NamesTheEpisodeOnce)
{
    struct Case {
        const char* what;
        std::optional<std::int64_t> season;
        std::optional<std::int64_t> episode;
        QString title;
        QString subtitle;
        QString label;
    };
    // The number goes in front unless the title already gives the same one. "s01.e02" reads as
    // season 1, episode 2 despite the zeros and the dot, so that title stands alone; "S01E03"
    // differs from episode 2 and "2x05" is not recognised, so both get the prefix. A blank title
    // or one equal to the series name leaves just the number. With no season and episode the
    // subtitle is the label, and without a subtitle the label is empty.
    const std::vector<Case> cases = {
        {"number and title", 1, 2, u"The Lighthouse"_qs, {}, u"S1E2 · The Lighthouse"_qs},
        {"a title that is the series name", 1, 2, u"Harbour Lights"_qs, {}, u"S1E2"_qs},
        {"an empty title", 3, 10, u"  "_qs, {}, u"S3E10"_qs},
        {"a title that numbers the same episode", 1, 2, u"Harbour Lights s01.e02"_qs, {}, u"Harbour Lights s01.e02"_qs},
        {"with an x between", 2, 5, u"Show 2x05"_qs, {}, u"S2E5 · Show 2x05"_qs},
        {"S and E with blanks", 2, 5, u"S 2 - E 05 Return"_qs, {}, u"S 2 - E 05 Return"_qs},
        {"a title that numbers another episode", 1, 2, u"S01E03 recap"_qs, {}, u"S1E2 · S01E03 recap"_qs},
        {"a channel's programme", std::nullopt, std::nullopt, u"Channel 4"_qs, u"Evening news"_qs, u"Evening news"_qs},
        {"a movie", std::nullopt, std::nullopt, u"The Long Night"_qs, {}, QString()},
    };
    for (const Case& c : cases) {
        // A new item for each row, so no season or title carries over from the row before.
        PlayerQueueItem item;
        item.title = c.title;
        item.subtitle = c.subtitle;
        item.season = c.season;
        item.episode = c.episode;
        EXPECT_EQ(episodeLabel(&item, u"Harbour Lights"_qs), c.label) << c.what;
    }
    EXPECT_EQ(episodeLabel(nullptr, u"Harbour Lights"_qs), QString());
}

TEST(PlaybackTimeTest, ShowsHoursOnlyFromAnHourOn)
{
    // 3909 s is 1 × 3600 + 5 × 60 + 9. The hour has no leading zero, while minutes keep two digits
    // even when they come first.
    EXPECT_EQ(formatPlaybackTime(3909s), u"1:05:09"_qs);
    EXPECT_EQ(formatPlaybackTime(309s), u"05:09"_qs);
    // One microsecond short of an hour is cut down to 59:59; rounding would have jumped to the
    // form with hours.
    EXPECT_EQ(formatPlaybackTime(3599'999'999us), u"59:59"_qs);
    EXPECT_EQ(formatPlaybackTime(36'000s), u"10:00:00"_qs);
    // A negative position is shown as zero.
    EXPECT_EQ(formatPlaybackTime(-5s), u"00:00"_qs);
}

TEST(VideoFitTest, StoredNamesMapOntoTheFitsAndAnythingElseContains)
{
    // The round trip fails if two fits share a name or if a name is not read back. For contain it
    // proves less, since an unknown name gives contain as well.
    for (VideoFit fit : {VideoFit::contain, VideoFit::cover, VideoFit::fill, VideoFit::fitWidth, VideoFit::fitHeight}) {
        EXPECT_EQ(videoFitFromName(videoFitName(fit)), fit);
    }
    EXPECT_EQ(videoFitFromName(u"stretch"_qs), VideoFit::contain);
    // Names are matched by exact case, so a capital letter is enough to make a name unknown.
    EXPECT_EQ(videoFitFromName(u"Cover"_qs), VideoFit::contain);
}

class HandOverPayloadTest : public ::testing::Test {
protected:
    ProviderAccount account(AccountSourceType type) const
    {
        return ProviderAccount(u"acc-9"_qs, u"Panel"_qs, ProviderEndpoint(u"u"_qs, u"p"_qs, u"http://panel.example"_qs, type),
            Instant::fromMillisecondsSinceEpoch(0), std::nullopt);
    }
    // The input holds pointers to these arguments, so they have to live until the call returns.
    // Both tracks default to automatic choice, and playback counts as running.
    std::optional<RemotePlayPayload> build(const PlayerPageParams& params, const ProviderAccount& owner, const PlayerQueueItem& item,
        Micros position, MediaTrack audio = MediaTrack::autoTrack(), MediaTrack subtitle = MediaTrack::autoTrack()) const
    {
        // This title differs from anything in the items, which shows that the payload takes the
        // title given here and not the item's own.
        return buildHandOverPayload(HandOverInput{&params, &owner, &item, u"Shown title"_qs, position, true, audio, subtitle});
    }
};

TEST_F(HandOverPayloadTest, ALiveChannelOfAnM3uAccountCarriesItsGuideIdAndNoPosition)
{
    PlayerPageParams params;
    params.contentType = u"live"_qs;
    PlayerQueueItem item;
    item.id = u"501"_qs;
    item.guideChannelId = u"one.uk"_qs;
    params.queue = {item};

    // The 42 s are passed on purpose: a live channel has to drop them.
    const auto m3u = build(params, account(AccountSourceType::m3u), item, 42s);
    ASSERT_TRUE(m3u);
    EXPECT_EQ(m3u->type, RemotePlayContentType::live);
    EXPECT_EQ(m3u->accountId, u"acc-9"_qs);
    EXPECT_EQ(m3u->streamId, u"501"_qs);
    EXPECT_EQ(m3u->channelKey, std::optional<QString>(u"one.uk"_qs));
    EXPECT_EQ(m3u->startPosition, std::nullopt);
    EXPECT_EQ(m3u->seriesId, std::nullopt);
    EXPECT_EQ(m3u->wasPlaying, std::optional<bool>(true));

    // The same item under the other account type loses its guide id, so the channel key depends on
    // the account and not just on the item.
    const auto xtream = build(params, account(AccountSourceType::xtream), item, 42s);
    ASSERT_TRUE(xtream);
    EXPECT_EQ(xtream->channelKey, std::nullopt);
}

TEST_F(HandOverPayloadTest, AnEpisodeCarriesItsSeriesPositionAndLanguages)
{
    PlayerPageParams params;
    params.contentType = u"series"_qs;
    params.seriesId = u"77"_qs;
    PlayerQueueItem item;
    item.id = u"e12"_qs;
    item.containerExtension = u"mkv"_qs;
    item.season = 1;
    item.episode = 2;
    params.queue = {item};
    // The code "ger" has to come out as the two-letter "de". The other track has no code and a
    // title that names no language, so nothing may be sent for it.
    const MediaTrack german{u"2"_qs, u"Deutsch"_qs, u"ger"_qs};
    const MediaTrack unknownWord{u"1"_qs, u"Kommentar"_qs, std::nullopt};

    const auto payload = build(params, account(AccountSourceType::xtream), item, 1234'567'000us, unknownWord, german);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->type, RemotePlayContentType::series);
    EXPECT_EQ(payload->seriesId, std::optional<QString>(u"77"_qs));
    EXPECT_EQ(payload->containerExtension, u"mkv"_qs);
    EXPECT_EQ(payload->seasonNumber, std::optional<std::int64_t>(1));
    EXPECT_EQ(payload->episodeNumber, std::optional<std::int64_t>(2));
    EXPECT_EQ(payload->title, u"Shown title"_qs);
    EXPECT_EQ(payload->startPosition, std::optional<std::chrono::milliseconds>(1234'567ms));
    EXPECT_EQ(payload->audioLanguage, std::nullopt) << "an audio track titled with an unknown word";
    EXPECT_EQ(payload->subtitleLanguage, std::optional<QString>(u"de"_qs));
    EXPECT_FALSE(payload->subtitlesOff);

    // The German track moves to audio here, so the language mapping is checked on both sides.
    // Subtitles switched off set their own flag, because a missing subtitle language alone could
    // also mean an automatic choice.
    const auto off = build(params, account(AccountSourceType::xtream), item, 0s, german, MediaTrack::noTrack());
    ASSERT_TRUE(off);
    EXPECT_TRUE(off->subtitlesOff);
    EXPECT_EQ(off->subtitleLanguage, std::nullopt);
    EXPECT_EQ(off->audioLanguage, std::optional<QString>(u"de"_qs));
    EXPECT_EQ(off->startPosition, std::nullopt) << "a position of zero is left out";
}

TEST_F(HandOverPayloadTest, IsAbsentWhenAPieceIsMissing)
{
    PlayerPageParams params = {};
    params.contentType = u"movie"_qs;
    PlayerQueueItem item;
    item.id = u"m1"_qs;
    params.queue = {item};
    const ProviderAccount owner = account(AccountSourceType::xtream);
    // The complete input has to succeed first; the failures below then come from the one piece
    // each of them takes away.
    EXPECT_TRUE(buildHandOverPayload(HandOverInput{&params, &owner, &item}));
    EXPECT_FALSE(buildHandOverPayload(HandOverInput{nullptr, &owner, &item}));
    EXPECT_FALSE(buildHandOverPayload(HandOverInput{&params, nullptr, &item}));
    EXPECT_FALSE(buildHandOverPayload(HandOverInput{&params, &owner, nullptr}));
    PlayerQueueItem noId;
    EXPECT_FALSE(buildHandOverPayload(HandOverInput{&params, &owner, &noId}));
    // The pieces are all present again, but this content type has no counterpart to send.
    params.contentType = u"radio"_qs;
    EXPECT_FALSE(buildHandOverPayload(HandOverInput{&params, &owner, &item}));
}

} // namespace
} // namespace tavelin
