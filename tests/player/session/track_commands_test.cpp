/*
 * Plays a user's track choices against a fake engine and checks three results: the selections the
 * engine received, the choice kept in the store and the analytics events sent. A test opens an
 * item, selects tracks or emits engine signals, and then reads the recorded outcome. Choices are
 * kept under a key for the item or its series and under a shared latest key, so one selection can
 * change two entries. Tests that compare stored choices call settle() first.
 */
#include "tests/player/engine/player_test_rig.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;

// A null title or language becomes nullopt, so an absent value stays distinct from an empty one.
MediaTrack track(const char* id, const char* title, const char* language = nullptr)
{
    return MediaTrack{QString::fromUtf8(id), title ? std::optional<QString>(QString::fromUtf8(title)) : std::nullopt,
        language ? std::optional<QString>(QString::fromUtf8(language)) : std::nullopt};
}

// The stream id is fixed at 1, which is why a movie opened here is stored under movie:1. The
// preferred language is Turkish, which the automatic subtitle choice follows.
PlayerOpenRequest item(StreamType type, std::optional<QString> seriesId = std::nullopt)
{
    PlayerOpenRequest open;
    open.primaryUrl = u"http://panel.example/x/1"_qs;
    open.preferredLanguage = u"tr"_qs;
    open.streamId = u"1"_qs;
    open.streamType = type;
    open.seriesId = std::move(seriesId);
    return open;
}

class TrackCommandsTest : public ::testing::Test, protected testing::FakeEngineSession {
protected:
    // Selections made by the player itself appear here beside the user's, in the order the engine
    // recorded them.
    QStringList selections() const
    {
        QStringList made;
        for (const auto& [kind, id] : engine->selections) {
            made.append((kind == TrackKind::audio ? u"audio="_qs : kind == TrackKind::subtitle ? u"subtitle="_qs : u"video="_qs) + id);
        }
        return made;
    }
    QStringList trackChanges() const
    {
        QStringList changes;
        for (const auto& event : eventsNamed(u"player_track_change"_qs)) {
            const QVariant language = event.parameters.value(u"language"_qs);
            changes.append(event.parameters.value(u"kind"_qs).toString() + u'=' + (language.isNull() ? u"null"_qs : language.toString()));
        }
        return changes;
    }
};

TEST_F(TrackCommandsTest, AChoiceIsKeptForTheSeriesAndAsTheLatestOfAnyItem)
{
    runTask(player().open(item(StreamType::series, u"s9"_qs)));
    runTask(player().selectAudioTrack(track("2", "Türkçe Dublaj")));
    // The tag eng is remembered as en and the SDH in the title as the qualifier sdh, while the
    // event keeps the tag eng. The audio track above has no tag: tr comes from its title, and its
    // event reports null.
    runTask(player().selectSubtitleTrack(track("3", "English SDH", "eng")));
    settle();
    const TrackChoice chosen{u"tr"_qs, u"en"_qs, u"sdh"_qs, false};
    EXPECT_EQ(parts.choices->choices.value(u"series:s9"_qs), chosen);
    EXPECT_EQ(parts.choices->choices.value(lastTrackChoiceKey), chosen);
    EXPECT_EQ(player().trackChoice(), std::optional<TrackChoice>(chosen));
    EXPECT_EQ(selections(), (QStringList{u"audio=2"_qs, u"subtitle=3"_qs}));

    // A track without a language we know keeps the remembered one.
    runTask(player().selectAudioTrack(track("4", "Stereo")));
    settle();
    EXPECT_EQ(parts.choices->choices.value(u"series:s9"_qs).audioLanguage, std::optional<QString>(u"tr"_qs));
    EXPECT_EQ(trackChanges(), (QStringList{u"audio=null"_qs, u"subtitle=eng"_qs, u"audio=null"_qs}));
}

TEST_F(TrackCommandsTest, ALiveChannelUpdatesOnlyTheLatestChoice)
{
    runTask(player().open(item(StreamType::live)));
    runTask(player().selectSubtitleTrack(MediaTrack::noTrack()));
    settle();
    EXPECT_EQ(parts.choices->choices.keys(), QStringList{lastTrackChoiceKey});
    EXPECT_EQ(parts.choices->choices.value(lastTrackChoiceKey), (TrackChoice{std::nullopt, std::nullopt, u""_qs, true}));
    EXPECT_EQ(trackChanges(), QStringList{u"subtitle=off"_qs});
}

TEST_F(TrackCommandsTest, TheAutomaticChoiceLeavesASubtitleTheUserPickedOrDownloaded)
{
    TrackLists tracks = TrackLists::initial();
    tracks.audio.append(track("1", "English", "eng"));
    tracks.subtitle.append({track("1", "Türkçe Forced", "tur"), track("2", "Türkçe", "tur")});
    TrackSelection selected;
    selected.audio = tracks.audio.last();

    runTask(player().open(item(StreamType::movie)));
    runTask(player().selectSubtitleTrack(MediaTrack::noTrack()));
    Q_EMIT engine->tracksChanged(tracks);
    Q_EMIT engine->selectedTracksChanged(selected);
    EXPECT_EQ(selections(), QStringList{u"subtitle=no"_qs}) << "no Turkish subtitle over the user's off";

    // Nothing remembered: the next item chooses by itself again.
    parts.choices->choices.clear();
    runTask(player().open(item(StreamType::movie)));
    Q_EMIT engine->tracksChanged(tracks);
    Q_EMIT engine->selectedTracksChanged(selected);
    // Track 1 is listed first, but its title says Forced, so track 2 is taken.
    EXPECT_EQ(selections(), (QStringList{u"subtitle=no"_qs, u"subtitle=2"_qs}));

    // Downloaded subtitles: the embedded ones go off and stay off.
    const std::optional<TrackChoice> before = player().trackChoice();
    runTask(player().onOnlineSubtitleLoaded());
    selected.subtitle = MediaTrack::autoTrack();
    // A report of an automatic subtitle brings no new selection: the list still ends at the third
    // entry, so the embedded track stays off beside a downloaded file.
    Q_EMIT engine->selectedTracksChanged(selected);
    EXPECT_EQ(selections(), (QStringList{u"subtitle=no"_qs, u"subtitle=2"_qs, u"subtitle=no"_qs}));
    EXPECT_EQ(player().trackChoice(), before);
    EXPECT_EQ(trackChanges().last(), u"subtitle=online"_qs);
}

TEST_F(TrackCommandsTest, ARefusedManualSelectionReachesTheCallerButTheChoiceStays)
{
    runTask(player().open(item(StreamType::movie)));
    engine->dispose();
    // The disposed engine refuses the selection with EngineError. The store still receives en from
    // the tag eng, so remembering a choice does not depend on the engine accepting the track.
    EXPECT_THROW(runTask(player().selectAudioTrack(track("2", "English", "eng"))), EngineError);
    settle();
    EXPECT_EQ(parts.choices->choices.value(u"movie:1"_qs).audioLanguage, std::optional<QString>(u"en"_qs));
}

} // namespace
} // namespace tavelin
