/*
 * Checks how a subtitle, audio or video track is picked automatically from the listed tracks, and
 * how a manual pick changes the stored TrackChoice. The functions under test get all they need as
 * arguments, so the tests share nothing but constant tracks and run without a player. An automatic
 * pick has three outcomes: an empty AutoTrackChoice leaves the question open for a later try,
 * {true, nullopt} settles it without a switch, and {true, track} settles it with one.
 */
#include "app/player/tracks/track_selection.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// A null title or language becomes an empty optional, not an empty string. UTF-8 decoding is
// needed for titles such as "Türkçe".
MediaTrack track(const char* id, const char* title, const char* language = nullptr)
{
    return MediaTrack{QString::fromUtf8(id), title ? std::optional<QString>(QString::fromUtf8(title)) : std::nullopt,
        language ? std::optional<QString>(QString::fromUtf8(language)) : std::nullopt};
}

const MediaTrack kEnglishAudio = track("1", "English", "eng");
const MediaTrack kTurkishAudio = track("2", "Türkçe", "tur");
// Shares the code "tur" with the full track below, so only the title tells the two apart.
const MediaTrack kTurkishForced = track("3", "Türkçe Forced", "tur");
const MediaTrack kTurkishFull = track("4", "Türkçe", "tur");
// Has no language code: both the language and the forced mark have to be read from the title.
const MediaTrack kEnglishForced = track("5", "English (Forced)", nullptr);
const MediaTrack kEnglishPlain = track("6", "English", nullptr);

TrackLists lists(QList<MediaTrack> audio, QList<MediaTrack> subtitles)
{
    TrackLists tracks = TrackLists::initial();
    // The one video track, with neither title nor language; autoVideoTrack() is later expected to
    // return exactly this one.
    tracks.video.append(track("1", nullptr));
    tracks.audio.append(audio);
    tracks.subtitle.append(subtitles);
    return tracks;
}

TrackSelection selection(const MediaTrack& audio, const MediaTrack& subtitle)
{
    // The video keeps its default; a test that needs the picture off sets that itself.
    TrackSelection selected;
    selected.audio = audio;
    selected.subtitle = subtitle;
    return selected;
}

TEST(TrackSelectionTest, SubtitlesFollowTheStoredChoiceOrTheAudioLanguage)
{
    // The forced Turkish subtitle is listed before the full one, so taking the first "tur" track
    // would return "3" where the cases expect "4".
    const TrackLists both = lists({kEnglishAudio, kTurkishAudio}, {kTurkishForced, kTurkishFull, kEnglishForced, kEnglishPlain});
    // The values are audio language, subtitle language, subtitle qualifier and whether subtitles
    // are off. Choices use two-letter codes while the tracks carry "eng" and "tur", so matching
    // has to bridge the two forms.
    const TrackChoice off{std::nullopt, std::nullopt, u""_qs, true};
    const TrackChoice englishSdh{std::nullopt, u"en"_qs, u"sdh"_qs, false};
    const TrackChoice turkishForced{std::nullopt, u"tr"_qs, u"forced"_qs, false};
    const TrackChoice german{std::nullopt, u"de"_qs, u""_qs, false};
    const TrackChoice audioOnly{u"en"_qs, std::nullopt, u""_qs, false};
    struct Case {
        const char* label;
        TrackLists tracks;
        TrackSelection selected;
        std::optional<TrackChoice> choice;
        AutoTrackChoice expected;
    };
    const std::vector<Case> cases = {
        {"English audio: the full Turkish subtitle, not the forced one", both, selection(kEnglishAudio, MediaTrack::autoTrack()), std::nullopt,
            {true, kTurkishFull}},
        {"a forced subtitle on counts as none", both, selection(kEnglishAudio, kTurkishForced), std::nullopt, {true, kTurkishFull}},
        {"Turkish audio needs no subtitle", both, selection(kTurkishAudio, MediaTrack::noTrack()), std::nullopt, {true, std::nullopt}},
        {"a full subtitle already on stays", both, selection(kEnglishAudio, kEnglishPlain), std::nullopt, {true, std::nullopt}},
        {"the audio is not known yet", both, selection(MediaTrack::autoTrack(), MediaTrack::autoTrack()), std::nullopt, {}},
        {"no subtitles listed yet", lists({kEnglishAudio}, {}), selection(kEnglishAudio, MediaTrack::autoTrack()), std::nullopt, {}},
        {"only a forced Turkish subtitle: try again later", lists({kEnglishAudio}, {kTurkishForced}), selection(kEnglishAudio, MediaTrack::noTrack()),
            std::nullopt, {}},
        {"a choice of only an audio language decides like no choice", both, selection(kEnglishAudio, MediaTrack::autoTrack()), audioOnly,
            {true, kTurkishFull}},
        {"subtitles off switches an automatic one off", both, selection(kEnglishAudio, kTurkishFull), off, {true, MediaTrack::noTrack()}},
        {"a stored qualifier falls back to the plain track of its language", both, selection(kEnglishAudio, MediaTrack::autoTrack()), englishSdh,
            {true, kEnglishPlain}},
        {"a stored forced subtitle", both, selection(kEnglishAudio, MediaTrack::autoTrack()), turkishForced, {true, kTurkishForced}},
        {"a stored language that is not listed: try again later", both, selection(kEnglishAudio, MediaTrack::autoTrack()), german, {}},
    };
    for (const Case& c : cases) {
        // The preferred language is "tr" in each case; only the lists, the current selection and
        // the stored choice vary. A failing row prints its label and the rest still run.
        EXPECT_EQ(autoSubtitleTrack(c.tracks, c.selected, c.choice, u"tr"_qs), c.expected) << c.label;
    }
}

TEST(TrackSelectionTest, FindingASubtitleByLanguageAndQualifier)
{
    // The automatic entry comes first and must not be returned as a match. The plain track comes
    // last, so an empty qualifier has to pass over both the forced and the SDH one.
    const QList<MediaTrack> subtitles{MediaTrack::autoTrack(), kEnglishForced, track("7", "English SDH"), kEnglishPlain};
    EXPECT_EQ(findSubtitleTrack(subtitles, u"en"_qs, u"sdh"_qs), track("7", "English SDH"));
    EXPECT_EQ(findSubtitleTrack(subtitles, u"en"_qs, u""_qs), kEnglishPlain);
    EXPECT_EQ(findSubtitleTrack(subtitles, u"en"_qs, u"forced"_qs), kEnglishForced);
    // Without an exact match the first that is not forced stands in.
    EXPECT_EQ(findSubtitleTrack(subtitles, u"en"_qs, u"dubbed"_qs), track("7", "English SDH"));
    // A forced subtitle is never taken for a full one, nor the other way round.
    EXPECT_EQ(findSubtitleTrack({kTurkishFull}, u"tr"_qs, u"forced"_qs), std::nullopt);
    EXPECT_EQ(findSubtitleTrack({kTurkishForced}, u"tr"_qs, u""_qs), std::nullopt);
    EXPECT_EQ(findSubtitleTrack(subtitles, u"tr"_qs, u""_qs), std::nullopt);
}

TEST(TrackSelectionTest, AudioOfTheRememberedOrPreferredLanguageAndTheVideoWhenOff)
{
    // Track "8" has no code and stands before the coded Turkish track, so a title match counts as
    // much as a code and list order decides.
    const TrackLists tracks = lists({kEnglishAudio, track("8", "Türkçe Dublaj"), kTurkishAudio}, {});
    const TrackSelection first = selection(kEnglishAudio, MediaTrack::autoTrack());
    EXPECT_EQ(autoAudioTrack(tracks, first, std::nullopt, u"tr"_qs), (AutoTrackChoice{true, track("8", "Türkçe Dublaj")}));
    // The remembered English outranks the preferred Turkish, and as English is already selected
    // there is nothing to switch.
    const TrackChoice english{u"en"_qs, std::nullopt, u""_qs, false};
    EXPECT_EQ(autoAudioTrack(tracks, first, english, u"tr"_qs), (AutoTrackChoice{true, std::nullopt})) << "already playing";
    EXPECT_EQ(autoAudioTrack(tracks, first, std::nullopt, u"de"_qs), AutoTrackChoice{});

    TrackSelection videoOff;
    // A video track is proposed only when the video is off and a real one is listed; the other two
    // calls each lack one of these.
    videoOff.video = MediaTrack::noTrack();
    EXPECT_EQ(autoVideoTrack(tracks, videoOff), track("1", nullptr));
    EXPECT_EQ(autoVideoTrack(tracks, TrackSelection()), std::nullopt);
    EXPECT_EQ(autoVideoTrack(TrackLists::initial(), videoOff), std::nullopt);
}

TEST(TrackSelectionTest, ManualChoicesChangeOnlyWhatTheTrackSays)
{
    const TrackChoice before{u"tr"_qs, u"en"_qs, u"forced"_qs, false};
    EXPECT_EQ(withAudioTrack(before, track("9", "Stereo")), before) << "no language: the remembered one stays";
    EXPECT_EQ(withAudioTrack(before, kEnglishAudio), (TrackChoice{u"en"_qs, u"en"_qs, u"forced"_qs, false}));
    // Switching off also clears the subtitle language and qualifier, but leaves the audio language
    // alone.
    EXPECT_EQ(withSubtitleTrack(before, MediaTrack::noTrack()), (TrackChoice{u"tr"_qs, std::nullopt, u""_qs, true}));
    // Picking a track lifts the off flag; "tur" is stored as "tr" and the qualifier comes from the
    // title.
    EXPECT_EQ(withSubtitleTrack(TrackChoice{u"tr"_qs, std::nullopt, u""_qs, true}, kTurkishForced), (TrackChoice{u"tr"_qs, u"tr"_qs, u"forced"_qs, false}));
    // Unlike audio, a subtitle without a recognisable language drops the remembered one, which
    // leaves the next automatic pick to decide as if nothing were stored.
    EXPECT_EQ(withSubtitleTrack(before, track("9", "Subs")), (TrackChoice{u"tr"_qs, std::nullopt, u""_qs, false}));
}

} // namespace
} // namespace tavelin
