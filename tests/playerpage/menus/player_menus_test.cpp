/*
 * Tests PlayerMenus without a window: the options on offer are read as text, one is chosen by its
 * label, and the effect is checked on the player, the settings, the subtitles and the fake engine.
 * openMenus() starts an item and builds menus whose callbacks only count or collect. A menu call
 * returns a task that waits for an answer, so a test opens it, reads the sheet, chooses, and then
 * runs the task to its end. A choice may lead to a further sheet within the same task, which must
 * be answered too before the task can finish. Timers fire only when a test advances the time,
 * which lets the sleep timer be checked to the second.
 */
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/player/subtitles/subtitle_controller.h"
#include "app/playerpage/menus/player_menus.h"
#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/player/subtitles/subtitle_fakes.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::onlineSubtitle;
using testing::runTask;

// Enough for a download to succeed; these tests do not look at its text or times.
const QString kOneCue = QStringLiteral("1\n00:00:01,000 --> 00:00:09,000\nHi\n");

MediaTrack track(const char* id, const char* title, const char* language = nullptr)
{
    return MediaTrack{QString::fromUtf8(id), title ? std::optional<QString>(QString::fromUtf8(title)) : std::nullopt,
        language ? std::optional<QString>(QString::fromUtf8(language)) : std::nullopt};
}

PlayerOpenRequest item(StreamType type)
{
    PlayerOpenRequest open;
    open.primaryUrl = QStringLiteral("http://panel.example/x/7");
    open.preferredLanguage = QStringLiteral("en");
    open.streamId = QStringLiteral("7");
    open.streamType = type;
    // Apart from the type, only a series differs: it also carries the id of its series.
    if (type == StreamType::series) open.seriesId = QStringLiteral("s1");
    return open;
}

// The menus of one screen over a real player controller (fake engine, time
// in the test's hands), the real settings holder, a real subtitle
// controller over a scripted subtitles function, and a continue-watching
// list in memory.
class PlayerMenusTest : public ::testing::Test, protected testing::FakeEngineSession {
protected:
    // Has to happen before a test first asks for player(), so that positions are saved to the list
    // in memory.
    void SetUp() override { parts.continueWatching = continueWatching; }

    PlayerMenus& openMenus(StreamType type)
    {
        runTask(player().open(item(type)));
        // Brings the fake engine to a state like real playback: picture size, one hour of
        // duration, playing, not buffering, 100 s in.
        Q_EMIT engine->videoWidthChanged(1280);
        Q_EMIT engine->durationChanged(3600s);
        Q_EMIT engine->playingChanged(true);
        Q_EMIT engine->bufferingChanged(false);
        Q_EMIT engine->positionChanged(100s);
        settle();
        PlayerMenusContext context;
        context.player = &player();
        context.subtitles = subtitles.get();
        context.settings = settings;
        context.translator = parts.translator;
        // The settings menu chooses its rows by this text, so it has to match the type that was
        // opened.
        context.itemKind = wireText(type);
        // Reads the flag at the time of the call, so a test can take the screen away while a sheet
        // is waiting.
        context.screenShown = [this] { return screenShown; };
        // The display time is written into the text, so comparing one string checks both.
        context.showSnack = [this](const QString& text, int durationMs) { snacks.append(QStringLiteral("%1 (%2 ms)").arg(text).arg(durationMs)); };
        context.openStreamInfo = [this] { ++streamInfoOpened; };
        context.pause = [this] { ++pauses; };
        // A second call replaces the menus of the first, so a reference returned earlier must not
        // be used after it.
        menus = std::make_unique<PlayerMenus>(context);
        return *menus;
    }

    // The labels of the sheet on screen, a check mark as "✓ " before the selected.
    QStringList sheet() const
    {
        QStringList labels;
        for (const SheetOption& option : menus->currentOptions()) labels.append((option.selected ? QStringLiteral("\u2713 ") : QString()) + option.label);
        return labels;
    }
    // Opens a menu, checks its title and returns the task that runs it.
    QCoro::Task<> open(QCoro::Task<> menu, const char* title)
    {
        // The menu call has already begun when it arrives here as an argument; settling lets it
        // get as far as showing its sheet. The task is handed back unfinished, because running it
        // now would wait for a choice nobody has made.
        settle();
        EXPECT_TRUE(menus->sheetOpen());
        EXPECT_EQ(menus->sheetTitle(), QString::fromUtf8(title));
        return menu;
    }
    void chooseLabel(const QString& label)
    {
        const QList<SheetOption> options = menus->currentOptions();
        for (qsizetype i = 0; i < options.size(); ++i) {
            // Compares the bare label, without the check mark that sheet() adds. If labels repeat,
            // the first one wins, so a later one has to be chosen by index.
            if (options[i].label == label) {
                menus->choose(static_cast<int>(i));
                settle();
                return;
            }
        }
        // The failure is recorded and the sheet stays open, so a task run after this would still
        // be waiting for an answer.
        ADD_FAILURE() << "no option " << label.toStdString() << " in " << sheet().join(u" | ").toStdString();
    }

    // Must be declared before continueWatching, which is built from its use cases, logger and
    // clock.
    testing::UserListWorld world;
    std::shared_ptr<ContinueWatchingController> continueWatching = std::make_shared<ContinueWatchingController>(
        world.useCase<LoadContinueWatchingUseCase>(world.progress), world.useCase<SaveProgressUseCase>(world.progress),
        world.useCase<RemoveProgressUseCase>(world.progress), world.getSelectedAccount, world.logger, world.clock);
    std::shared_ptr<testing::ScriptedSubtitleApi> api = std::make_shared<testing::ScriptedSubtitleApi>();
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<OnlineSubtitleRepository> repository = std::make_shared<OnlineSubtitleRepository>(api, logger);
    std::unique_ptr<SubtitleController> subtitles = std::make_unique<SubtitleController>(
        std::make_shared<SearchOnlineSubtitles>(repository, logger), std::make_shared<DownloadOnlineSubtitle>(repository, logger));
    // The choices come from the parts of the base class, which are complete before any member here
    // is initialised.
    std::shared_ptr<PlayerSettingsController> settings = std::make_shared<PlayerSettingsController>(
        std::make_shared<LoadPlayerSettings>(parts.choices, logger), std::make_shared<SavePlayerSettings>(parts.choices, logger));
    // Declared after the subtitles and settings so that it is destroyed first; its context holds
    // the subtitle controller as a plain pointer.
    std::unique_ptr<PlayerMenus> menus;
    bool screenShown = true;
    QStringList snacks;
    int streamInfoOpened = 0;
    int pauses = 0;
};

TEST_F(PlayerMenusTest, TheSettingsMenuFitsTheItem)
{
    struct Case {
        StreamType type;
        QStringList rows;
    };
    // A live channel offers neither speed nor next episode, a movie only speed, and a series both.
    // Playing the next episode is on by default, hence its check mark.
    const QList<Case> cases{
        {StreamType::live,
            {u"Sleep timer  ·  Off"_qs, u"Subtitle size  ·  Normal  ·  100%"_qs, u"Subtitle background  ·  Off"_qs, u"Stream information"_qs}},
        {StreamType::movie,
            {u"Speed  ·  Normal"_qs, u"Sleep timer  ·  Off"_qs, u"Subtitle size  ·  Normal  ·  100%"_qs, u"Subtitle background  ·  Off"_qs,
                u"Stream information"_qs}},
        {StreamType::series,
            {u"Speed  ·  Normal"_qs, u"Sleep timer  ·  Off"_qs, u"Subtitle size  ·  Normal  ·  100%"_qs, u"Subtitle background  ·  Off"_qs,
                u"✓ Play next episode automatically  ·  On"_qs, u"Stream information"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wireText(c.type).toStdString());
        openMenus(c.type);
        auto menu = open(menus->settingsMenu(), "Settings");
        EXPECT_EQ(sheet(), c.rows);
        chooseLabel(u"Stream information"_qs);
        runTask(std::move(menu));
        EXPECT_FALSE(menus->sheetOpen());
    }
    // One for each of the three item types.
    EXPECT_EQ(streamInfoOpened, 3);

    // The toggles act at once, and the next menu shows them.
    auto menu = open(menus->settingsMenu(), "Settings");
    // The series from the last case is still open, so the row for the next episode is there to be
    // toggled below.
    chooseLabel(u"Subtitle background  ·  Off"_qs);
    runTask(std::move(menu));
    menu = open(menus->settingsMenu(), "Settings");
    // mid(2) cuts off the check mark and its space, since chooseLabel() matches labels without
    // them.
    chooseLabel(u"✓ Play next episode automatically  ·  On"_qs.mid(2));
    runTask(std::move(menu));
    EXPECT_TRUE(settings->state().subtitleBackground);
    EXPECT_FALSE(settings->state().autoPlayNext);
    menu = open(menus->settingsMenu(), "Settings");
    EXPECT_TRUE(sheet().contains(u"✓ Subtitle background  ·  On"_qs));
    EXPECT_TRUE(sheet().contains(u"Play next episode automatically  ·  Off"_qs));
    menus->dismissSheet();
    runTask(std::move(menu));
}

TEST_F(PlayerMenusTest, SpeedSizeAndAspectSheets)
{
    openMenus(StreamType::movie);
    auto menu = open(menus->settingsMenu(), "Settings");
    // The speed sheet opens inside the same task, so the task can only be run to its end after the
    // second choice.
    chooseLabel(u"Speed  ·  Normal"_qs);
    EXPECT_EQ(menus->sheetTitle(), u"Speed"_qs);
    EXPECT_EQ(sheet(), (QStringList{u"0.5×"_qs, u"0.75×"_qs, u"✓ Normal"_qs, u"1.25×"_qs, u"1.5×"_qs, u"2×"_qs}));
    chooseLabel(u"2×"_qs);
    runTask(std::move(menu));
    // The speed has to arrive in both places: the player's state and the rate given to the engine.
    EXPECT_EQ(state().speed, 2.0);
    EXPECT_EQ(engine->rates.last(), 2.0);
    menu = open(menus->settingsMenu(), "Settings");
    // Each menu is built from the current state, so the row now names the new speed.
    EXPECT_EQ(sheet().first(), u"Speed  ·  2×"_qs);
    chooseLabel(u"Subtitle size  ·  Normal  ·  100%"_qs);
    EXPECT_EQ(sheet(), (QStringList{u"Small  ·  80%"_qs, u"✓ Normal  ·  100%"_qs, u"Large  ·  125%"_qs, u"Huge  ·  150%"_qs}));
    chooseLabel(u"Large  ·  125%"_qs);
    runTask(std::move(menu));
    EXPECT_EQ(settings->state().subtitleScale, 1.25);

    menu = open(menus->aspectSheet(), "Aspect ratio");
    EXPECT_EQ(sheet(), (QStringList{u"✓ Fit"_qs, u"Fill screen"_qs, u"Stretch"_qs, u"Fit width"_qs, u"Fit height"_qs}));
    chooseLabel(u"Stretch"_qs);
    runTask(std::move(menu));
    // One choice has two effects: the picture changes now, and the settings keep "fill" as the
    // aspect.
    EXPECT_EQ(state().videoFit, VideoFit::fill);
    EXPECT_EQ(settings->state().aspect, u"fill"_qs);
    menu = open(menus->aspectSheet(), "Aspect ratio");
    EXPECT_EQ(sheet()[2], u"✓ Stretch"_qs);
    menus->dismissSheet();
    runTask(std::move(menu));

    // A live channel keeps its speed whatever is asked.
    runTask(player().open(item(StreamType::live)));
    // The movie was left at 2×, so this shows two things: the old speed does not carry over to the
    // channel, and the request for 1.5 is ignored.
    runTask(player().setPlaybackSpeed(1.5));
    EXPECT_EQ(state().speed, 1.0);
}

TEST_F(PlayerMenusTest, AChoiceAfterTheScreenWentDoesNothing)
{
    openMenus(StreamType::movie);
    auto menu = open(menus->aspectSheet(), "Aspect ratio");
    // The screen goes after the sheet has opened, so the menu has to ask again once the choice
    // arrives; a check made only at the start would let "Stretch" through.
    screenShown = false;
    chooseLabel(u"Stretch"_qs);
    runTask(std::move(menu));
    EXPECT_EQ(state().videoFit, VideoFit::contain);
    EXPECT_EQ(settings->state().aspect, u"contain"_qs);

    // Menus that go with their screen end their waiting sheet quietly.
    screenShown = true;
    auto waiting = open(menus->settingsMenu(), "Settings");
    // Destroying the menus must end the wait of the open sheet, or the task below would never
    // finish. Whatever runs in it after that must not touch the menus any more.
    menus.reset();
    runTask(std::move(waiting));
}

TEST_F(PlayerMenusTest, TheSleepTimerPausesAndSavesWhenItRunsOut)
{
    openMenus(StreamType::movie);
    auto menu = open(menus->settingsMenu(), "Settings");
    chooseLabel(u"Sleep timer  ·  Off"_qs);
    EXPECT_EQ(sheet(), (QStringList{u"✓ Off"_qs, u"15 minutes"_qs, u"30 minutes"_qs, u"60 minutes"_qs, u"90 minutes"_qs}));
    chooseLabel(u"15 minutes"_qs);
    runTask(std::move(menu));
    EXPECT_EQ(state().sleepTimerMinutes, 15);

    // Off cancels it.
    menu = open(menus->sleepTimerSheet(), "Sleep timer");
    EXPECT_EQ(sheet()[1], u"✓ 15 minutes"_qs);
    chooseLabel(u"Off"_qs);
    runTask(std::move(menu));
    EXPECT_EQ(state().sleepTimerMinutes, 0);
    // One minute more than the cancelled timer had, so it would have fired by now if it were still
    // running.
    advance(16min);
    EXPECT_EQ(pauses, 0);

    // Run out: pause, the position saved, the watch finished, the row reset.
    menus->setSleepTimer(30min);
    // The second call replaces the first instead of adding a timer. The later steps prove it: 15
    // minutes bring one pause, and 20 more pass the 30-minute mark without another.
    menus->setSleepTimer(15min);
    Q_EMIT engine->positionChanged(1234s);
    settle();
    // Forgets the saves made so far, so that one found below can only come from the timer running
    // out.
    world.progressTable->calls.clear();
    // One second short of 15 minutes nothing may happen; the next second has to bring the pause.
    advance(15min - 1s);
    EXPECT_EQ(pauses, 0);
    advance(1s);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(state().sleepTimerMinutes, 0);
    EXPECT_FALSE(menus->sleepTimerRunning());
    // The save may finish after the pause, so it is waited for and not expected at once.
    ASSERT_TRUE(testing::waitUntil([&] { return !world.progressTable->calls.filter(u"save"_qs).isEmpty(); }));
    EXPECT_EQ(eventsNamed(u"watch_complete"_qs).size(), 1);
    advance(20min);
    EXPECT_EQ(pauses, 1);

    // A timer that runs out after the player closed does nothing.
    menus->setSleepTimer(15min);
    // The timer is still running when the player closes. When it runs out, the count has to stay
    // at one.
    player().close();
    advance(15min);
    EXPECT_EQ(pauses, 1);
}

TEST_F(PlayerMenusTest, AudioAndSubtitleSheetsMarkTheCurrentTrack)
{
    openMenus(StreamType::movie);
    TrackLists tracks = TrackLists::initial();
    // "Stereo" names no language, so the sheet lists this track as "Audio 2" and not by its title.
    tracks.audio += {track("1", "English", "eng"), track("2", "Stereo")};
    // The second track has no title, so its label "Turkish" can only come from the code "tur".
    tracks.subtitle += {track("3", "English", "eng"), track("4", nullptr, "tur")};
    Q_EMIT engine->tracksChanged(tracks);
    TrackSelection selection;
    selection.audio = track("2", "Stereo");
    // Has the id of the listed track but another title: the check mark must not depend on the
    // whole track being equal.
    selection.subtitle = track("4", "other title", "tur");
    Q_EMIT engine->selectedTracksChanged(selection);
    settle();

    auto menu = open(menus->audioSheet(), "Audio");
    EXPECT_EQ(sheet(), (QStringList{u"English"_qs, u"✓ Audio 2"_qs}));
    chooseLabel(u"English"_qs);
    runTask(std::move(menu));
    // The engine is told the kind and the id of the chosen track, not its label.
    EXPECT_EQ(engine->selections.last(), qMakePair(TrackKind::audio, u"1"_qs));

    menu = open(menus->subtitleMenu(), "Subtitles");
    EXPECT_EQ(sheet(), (QStringList{u"Off"_qs, u"English"_qs, u"✓ Turkish"_qs}));
    menus->dismissSheet();
    runTask(std::move(menu));

    // An online subtitle shown: no embedded mark, a sync entry; off removes it.
    api->files.insert(u"sub-1"_qs, kOneCue);
    // The answer has to be queued before setQuery() starts the search that uses it.
    api->searches.push_back({{onlineSubtitle("sub-1", "en", "English")}});
    runTask(subtitles->setQuery(SubtitleSearchQuery{603, {}, {}, {}, {}, {}, {u"en"_qs}}));
    ASSERT_TRUE(runTask(subtitles->download(onlineSubtitle("sub-1", "en", "English"))));
    // The timing row shows the offset in seconds: 1500 ms becomes "+1.5 s".
    subtitles->adjustOffset(1500ms);
    menu = open(menus->subtitleMenu(), "Subtitles");
    EXPECT_EQ(sheet(), (QStringList{u"Off"_qs, u"English"_qs, u"Turkish"_qs, u"✓ English (downloaded)"_qs, u"Download subtitles"_qs,
                           u"Subtitle timing  ·  +1.5 s"_qs}));
    chooseLabel(u"Subtitle timing  ·  +1.5 s"_qs);
    runTask(std::move(menu));
    EXPECT_TRUE(menus->syncPanelOpen());
    menus->closeSyncPanel();

    menu = open(menus->subtitleMenu(), "Subtitles");
    chooseLabel(u"Off"_qs);
    runTask(std::move(menu));
    // Off has to do both: drop the online subtitle and switch off the embedded track, whose "no"
    // goes to the engine.
    EXPECT_FALSE(hasExternalSubtitle(subtitles->state()));
    EXPECT_EQ(engine->selections.last(), qMakePair(TrackKind::subtitle, u"no"_qs));

    // A failed search offers a retry.
    api->searches.push_back({{}, true});
    runTask(subtitles->setQuery(SubtitleSearchQuery{604, {}, {}, {}, {}, {}, {u"en"_qs}}));
    // Queued only after the failed search has used up its own answer, so this one is left for the
    // retry.
    api->searches.push_back({{onlineSubtitle("sub-2", "en")}});
    menu = open(menus->subtitleMenu(), "Subtitles");
    chooseLabel(u"Search for subtitles again"_qs);
    runTask(std::move(menu));
    EXPECT_EQ(subtitles->state().results.size(), 1);
}

TEST_F(PlayerMenusTest, TheDownloadFlowGroupsOtherLanguages)
{
    openMenus(StreamType::movie);
    // The last German result is called "Deutsch" while the other two are called "German", which
    // shows that results are grouped by code and not by name.
    const QList<OnlineSubtitle> results{onlineSubtitle("e1", "en", "English", "Web.1080p"), onlineSubtitle("e2", "en", "English", "", true),
        onlineSubtitle("f1", "fr", "French"), onlineSubtitle("d1", "de", "German"), onlineSubtitle("d2", "de", "German"),
        onlineSubtitle("d3", "de", "Deutsch")};
    api->searches.push_back({results});
    // Turkish and English are wanted but no Turkish result exists, so the first sheet holds just
    // the two English ones. German and French are left for the language groups.
    runTask(subtitles->setQuery(SubtitleSearchQuery{603, {}, {}, {}, {}, {}, {u"tr"_qs, u"en"_qs}}));
    EXPECT_EQ(subtitleLanguageGroups(results, subtitles->state().languages),
        (QList<SubtitleLanguageGroup>{{u"de"_qs, u"Deutsch"_qs, 3}, {u"fr"_qs, u"French"_qs, 1}}));
    for (const char* id : {"e1", "e2", "f1", "d1", "d2", "d3"}) api->files.insert(QString::fromUtf8(id), kOneCue);

    auto menu = open(menus->downloadFlow(), "Download subtitles");
    EXPECT_EQ(sheet(), (QStringList{u"English  ·  Web.1080p"_qs, u"English  ·  For the hearing impaired"_qs, u"Other languages"_qs}));
    // Leads through three sheets in one task: the languages, then the results of the chosen one.
    // Only a choice in the last one ends it.
    chooseLabel(u"Other languages"_qs);
    EXPECT_EQ(menus->sheetTitle(), u"Other languages"_qs);
    // The group itself carries the name "Deutsch", yet the sheet says "German": the label follows
    // the language code.
    EXPECT_EQ(sheet(), (QStringList{u"German (3)"_qs, u"French (1)"_qs}));
    chooseLabel(u"German (3)"_qs);
    EXPECT_EQ(subtitles->state().languageFilter, u"de"_qs);
    EXPECT_EQ(menus->sheetTitle(), u"Download subtitles"_qs);
    EXPECT_EQ(sheet(), (QStringList{u"German"_qs, u"German"_qs, u"German"_qs}));
    // The three labels are the same, so the choice goes by index. Index 1 is the second German
    // result, which is results[4] in the full list.
    menus->choose(1);
    runTask(std::move(menu));
    EXPECT_EQ(subtitles->state().active, results[4]);
    // The embedded subtitle is switched off, so that it is not shown together with the downloaded
    // one.
    EXPECT_EQ(engine->selections.last(), qMakePair(TrackKind::subtitle, u"no"_qs));
    // For a downloaded subtitle the event says "online" in place of a language.
    EXPECT_EQ(eventsNamed(u"player_track_change"_qs).last().parameters.value(u"language"_qs), QVariant(u"online"_qs));

    // The shown one is marked next time, in its language group too.
    menu = open(menus->otherLanguagesFlow(), "Other languages");
    EXPECT_EQ(sheet(), (QStringList{u"✓ German (3)"_qs, u"French (1)"_qs}));
    menus->dismissSheet();
    runTask(std::move(menu));

    // A download that fails: a snack, and the shown subtitle stays.
    api->files.remove(u"e2"_qs);
    menu = open(menus->downloadFlow(), "Download subtitles");
    // German was the last language filter, yet the flow opens with the wanted languages again, so
    // the English result can be chosen.
    chooseLabel(u"English  ·  For the hearing impaired"_qs);
    runTask(std::move(menu));
    EXPECT_EQ(snacks, QStringList{u"The subtitle could not be downloaded. (4000 ms)"_qs});
    // The failed download must not replace or remove the German subtitle chosen before.
    EXPECT_EQ(subtitles->state().active, results[4]);
    EXPECT_EQ(subtitles->state().downloadFailures, 1);

    // Only other languages found: the download entry goes straight to them.
    api->searches.push_back({{onlineSubtitle("f1", "fr", "French")}});
    // Only Turkish is wanted and only French is found, so the sheet for wanted languages would
    // have no results and is skipped.
    runTask(subtitles->setQuery(SubtitleSearchQuery{700, {}, {}, {}, {}, {}, {u"tr"_qs}}));
    menu = open(menus->downloadFlow(), "Other languages");
    EXPECT_EQ(sheet(), QStringList{u"French (1)"_qs});
    menus->dismissSheet();
    runTask(std::move(menu));
}

TEST(SheetLabelsTest, LabelsOfTheSheets)
{
    // The label functions need no more than a translator, so this test does without the fixture.
    const auto translator = testing::englishTranslator();
    EXPECT_EQ(speedLabel(*translator, 1.0), u"Normal"_qs);
    EXPECT_EQ(speedLabel(*translator, 0.75), u"0.75×"_qs);
    // Trailing zeros are dropped: 2.0 reads "2×", while 0.75 keeps both decimals.
    EXPECT_EQ(speedLabel(*translator, 2.0), u"2×"_qs);
    EXPECT_EQ(subtitleSizeLabel(*translator, 0.8), u"Small  ·  80%"_qs);
    EXPECT_EQ(subtitleSizeLabel(*translator, 1.25), u"Large  ·  125%"_qs);
    // A scale of 2.0 is not offered by the sheet, which ends at 1.5. It takes the name of the
    // largest size but keeps its own percentage.
    EXPECT_EQ(subtitleSizeLabel(*translator, 2.0), u"Huge  ·  200%"_qs);
    // The code "xx" has no name to translate, so the name that came with the result is used. The
    // last argument adds the mark for a download in progress.
    EXPECT_EQ(onlineSubtitleLabel(*translator, onlineSubtitle("x", "xx", "Klingon", "Rel", true), true),
        u"Klingon  ·  For the hearing impaired  ·  Rel  ·  Downloading…"_qs);
}

} // namespace
} // namespace tavelin
