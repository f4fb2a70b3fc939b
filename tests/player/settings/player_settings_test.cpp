/*
 * Checks how player settings and track choices are turned into JSON, stored, and held by a
 * controller. The record tests fix the stored text; the repository tests run the use cases over
 * stores that can be reopened with env.restart() and build(); the controller tests use a
 * repository whose read is held back. Errors travel as Result values with a short message, and the
 * repository writes the cause to the log. The controller starts loading when it is built, so tests
 * decide with the released flag whether the load ends before or after their own steps.
 */
#include "app/player/settings/player_settings_controller.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QCoroTimer>
#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::BoxTestEnvironment;
using testing::LogCapture;
using testing::runTask;
using testing::waitUntil;

json::object object(const char* text)
{
    return parseJson(QByteArray(text)).as_object();
}

TEST(PlayerRecordsTest, ReadingPlayerSettings)
{
    const PlayerSettings defaults;
    struct Case {
        const char* stored;
        PlayerSettings expected;
    };
    // Absent and null members take their defaults, and the integer 2 is accepted for the scale as
    // 2.0.
    const std::vector<Case> cases = {
        {"{}", defaults},
        {R"({"subtitleScale":2})", defaults.copyWith(2.0)},
        {R"({"subtitleScale":1.25,"lightMode":true,"autoPlayNext":false,"subtitleBackground":true,"aspect":"cover"})",
            PlayerSettings{1.25, true, false, true, QStringLiteral("cover")}},
        {R"({"subtitleScale":null,"autoPlayNext":null,"aspect":null})", defaults},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerSettings::fromJson(object(c.stored)), c.expected) << c.stored;
    }
    // No value is converted: a text for a flag, a quoted number for the scale, a number for the
    // aspect and 0 for a flag each throw instead of falling back to the default.
    for (const char* wrong : {R"({"autoPlayNext":"yes"})", R"({"subtitleScale":"1.0"})", R"({"aspect":3})", R"({"lightMode":0})"}) {
        EXPECT_THROW(PlayerSettings::fromJson(object(wrong)), AppError) << wrong;
    }
    // The text is compared byte for byte, so the member order and the form 1E0 for 1.0 are part of
    // the check, and defaults are written out too.
    EXPECT_EQ(serializeJson(defaults.toJson()),
        QByteArray(R"({"subtitleScale":1E0,"lightMode":false,"autoPlayNext":true,"subtitleBackground":false,"aspect":"contain"})"));
    // 0.8 has no exact binary form, so this also shows that the written digits restore the same
    // double.
    EXPECT_EQ(PlayerSettings::fromJson(PlayerSettings{0.8, true, false, true, QStringLiteral("fitWidth")}.toJson()),
        (PlayerSettings{0.8, true, false, true, QStringLiteral("fitWidth")}));
}

TEST(PlayerRecordsTest, ReadingTrackChoices)
{
    EXPECT_EQ(TrackChoice::fromJson(object(R"({"subtitleQualifier":null})")), TrackChoice());
    EXPECT_EQ(TrackChoice::fromJson(object(R"({"audioLanguage":"de","subtitleLanguage":null,"subtitleQualifier":"sdh","subtitlesOff":true})")),
        (TrackChoice{QStringLiteral("de"), std::nullopt, QStringLiteral("sdh"), true}));
    EXPECT_THROW(TrackChoice::fromJson(object(R"({"subtitlesOff":"no"})")), AppError);
    EXPECT_THROW(TrackChoice::fromJson(object(R"({"audioLanguage":1})")), AppError);
    // An unset language is written as null and an empty qualifier as an empty string, so no member
    // is left out.
    EXPECT_EQ(serializeJson(TrackChoice{QStringLiteral("en"), std::nullopt, QString(), false}.toJson()),
        QByteArray(R"({"audioLanguage":"en","subtitleLanguage":null,"subtitleQualifier":"","subtitlesOff":false})"));
}

class PlayerSettingsRepositoryTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the repository and stores go before the
    // environment whose opener they use.
    BoxTestEnvironment env;
    LogCapture log;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<PlayerSettingsStore> settingsStore;
    std::shared_ptr<TrackChoiceStore> choiceStore;
    std::shared_ptr<LocalPlayerSettingsRepository> repository;

    void SetUp() override
    {
        // The locator is one shared instance: TearDown resets it, so the readers have to be
        // registered again for the next test.
        registerRecordReader<PlayerSettings>(ServiceLocator::instance());
        registerRecordReader<TrackChoice>(ServiceLocator::instance());
        build();
    }
    void TearDown() override { ServiceLocator::instance().reset(); }

    // Replaces the stores and the repository with new objects over the same environment. After
    // env.restart() the following reads then come from what was stored, not from the objects that
    // did the saving.
    void build()
    {
        settingsStore = std::make_shared<PlayerSettingsStore>(logger, env.opener);
        choiceStore = std::make_shared<TrackChoiceStore>(logger, env.opener);
        repository = std::make_shared<LocalPlayerSettingsRepository>(settingsStore, choiceStore, logger);
    }

    void storeSettingsText(const char* text)
    {
        // Writes raw text past toJson(), so a test can plant a partial or wrong record. The key
        // has to be the one readSettings() looks up; under another key the read would find nothing
        // and give the defaults.
        runTask(runTask(settingsStore->box())->put(QStringLiteral("PlayerSettings-11ffbf9b510648da"), QString::fromUtf8(text)));
    }
};

TEST_F(PlayerSettingsRepositoryTest, NothingStoredGivesTheDefaults)
{
    EXPECT_EQ(runTask(LoadPlayerSettings(repository, logger).call()), Result<PlayerSettings>::success(PlayerSettings()));
    EXPECT_EQ(runTask(LoadTrackChoice(repository, logger).call(QStringLiteral("movie:12"))), Result<TrackChoice>::success(TrackChoice()));
}

TEST_F(PlayerSettingsRepositoryTest, SettingsAndChoicesSurviveARestart)
{
    // Four of the five fields differ from the defaults, so a read that fell back to them would
    // fail the comparison.
    const PlayerSettings settings{1.5, false, false, true, QStringLiteral("fill")};
    const TrackChoice movie{QStringLiteral("tr"), QStringLiteral("en"), QStringLiteral("forced"), false};
    const TrackChoice last{std::nullopt, std::nullopt, QString(), true};
    EXPECT_EQ(runTask(SavePlayerSettings(repository, logger).call(settings)), Result<bool>::success(true));
    EXPECT_EQ(runTask(SaveTrackChoice(repository, logger).call(SaveTrackChoiceRequest{QStringLiteral("movie:12"), movie})), Result<bool>::success(true));
    runTask(SaveTrackChoice(repository, logger).call(SaveTrackChoiceRequest{lastTrackChoiceKey, last}));

    env.restart();
    build();
    EXPECT_EQ(runTask(repository->readSettings()), Result<PlayerSettings>::success(settings));
    EXPECT_EQ(runTask(repository->readTrackChoice(QStringLiteral("movie:12"))), Result<TrackChoice>::success(movie));
    // Written out instead of using lastTrackChoiceKey, which the save above used: a changed
    // constant would no longer find choices already on disk, and this read would fail.
    EXPECT_EQ(runTask(repository->readTrackChoice(QStringLiteral("global::last-track-choice"))), Result<TrackChoice>::success(last));
    // A key without an entry gives the default choice; the repository does not fall back to the
    // latest one, although it is stored here.
    EXPECT_EQ(runTask(repository->readTrackChoice(QStringLiteral("series:9"))), Result<TrackChoice>::success(TrackChoice()));
    EXPECT_EQ(runTask(choiceStore->box())->name(), QStringLiteral("TrackChoice"));
}

TEST_F(PlayerSettingsRepositoryTest, StoredSettingsAreReadStrictly)
{
    storeSettingsText(R"({"subtitleScale":2})");
    EXPECT_EQ(runTask(repository->readSettings()), Result<PlayerSettings>::success(PlayerSettings().copyWith(2.0)));

    storeSettingsText(R"({"autoPlayNext":"yes"})");
    log.clear();
    // One wrong member fails the read as a whole, rather than being replaced by its default.
    const auto result = runTask(LoadPlayerSettings(repository, logger).call());
    EXPECT_EQ(result.errorMessage(), QStringLiteral("Settings unreadable"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("[@LocalPlayerSettingsRepository] Player settings unreadable: ")).size(), 1);
}

TEST_F(PlayerSettingsRepositoryTest, MissingInputFailsWithoutTouchingTheStore)
{
    // A store that could not even be opened shows any attempt to use it.
    ASSERT_TRUE(QDir().mkpath(env.pathOf(QStringLiteral("TrackChoice"))));
    // With a directory at the path of each box the box cannot be opened, so an operation that
    // reaches a store fails and logs.
    ASSERT_TRUE(QDir().mkpath(env.pathOf(QStringLiteral("PlayerSettings"))));
    log.clear();
    // An empty key and an absent request get the same answer from the use case, which returns
    // before calling the repository.
    EXPECT_EQ(runTask(LoadTrackChoice(repository, logger).call(QString())).errorMessage(), QStringLiteral("Key required"));
    EXPECT_EQ(runTask(LoadTrackChoice(repository, logger).call()).errorMessage(), QStringLiteral("Key required"));
    EXPECT_EQ(runTask(SaveTrackChoice(repository, logger).call(SaveTrackChoiceRequest{QString(), TrackChoice()})).errorMessage(), QStringLiteral("Key required"));
    EXPECT_EQ(runTask(SaveTrackChoice(repository, logger).call()).errorMessage(), QStringLiteral("Key required"));
    EXPECT_EQ(runTask(SavePlayerSettings(repository, logger).call()).errorMessage(), QStringLiteral("Settings required"));
    EXPECT_TRUE(log.linesContaining(QStringLiteral("LocalPlayerSettingsRepository")).isEmpty());

    // The same store, used: every operation answers its own failure.
    struct Case {
        QString message;
        QString logged;
        // Held as a function so that the operation runs after log.clear() in the loop, and the
        // count of one covers it alone.
        std::function<QString()> run;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Settings unreadable"), QStringLiteral("Player settings unreadable: "), [this] { return runTask(repository->readSettings()).errorMessage(); }},
        {QStringLiteral("Track choice unreadable"), QStringLiteral("Track choice unreadable: "),
            [this] { return runTask(repository->readTrackChoice(QStringLiteral("movie:1"))).errorMessage(); }},
        {QStringLiteral("Settings not saved"), QStringLiteral("Player settings not saved: "),
            [this] { return runTask(repository->saveSettings(PlayerSettings())).errorMessage(); }},
        {QStringLiteral("Track choice not saved"), QStringLiteral("Track choice not saved: "),
            [this] { return runTask(repository->saveTrackChoice(QStringLiteral("movie:1"), TrackChoice())).errorMessage(); }},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(c.run(), c.message);
        EXPECT_EQ(log.linesContaining(QStringLiteral("[@LocalPlayerSettingsRepository] ") + c.logged).size(), 1) << c.logged.toStdString();
    }
}

// A repository whose settings read waits until released, so a test can act
// while the controller's first load is still running.
class HeldRepository final : public PlayerSettingsRepository {
public:
    // Differs from the defaults in scale and aspect, which lets a test tell loaded settings from
    // untouched ones.
    PlayerSettings stored{2.0, false, true, false, QStringLiteral("cover")};
    bool released = false;
    bool failRead = false;
    std::vector<PlayerSettings> saved;

    QCoro::Task<Result<PlayerSettings>> readSettings() override
    {
        // Awaiting a 1 ms timer gives control back to the event loop between checks; a plain loop
        // would block the test that has to set released.
        while (!released) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(1);
            co_await timer;
        }
        if (failRead) co_return Result<PlayerSettings>::failure(QStringLiteral("Settings unreadable"));
        co_return Result<PlayerSettings>::success(stored);
    }
    QCoro::Task<Result<TrackChoice>> readTrackChoice(QString) override { co_return Result<TrackChoice>::success(TrackChoice()); }
    QCoro::Task<Result<bool>> saveSettings(PlayerSettings settings) override
    {
        // Saving does not wait for released, so a save made during a held load completes and is
        // recorded in order.
        saved.push_back(settings);
        co_return Result<bool>::success(true);
    }
    QCoro::Task<Result<bool>> saveTrackChoice(QString, TrackChoice) override { co_return Result<bool>::success(true); }
};

class PlayerSettingsControllerTest : public ::testing::Test {
protected:
    LogCapture log;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<HeldRepository> repository = std::make_shared<HeldRepository>();

    std::unique_ptr<PlayerSettingsController> makeController()
    {
        return std::make_unique<PlayerSettingsController>(
            std::make_shared<LoadPlayerSettings>(repository, logger), std::make_shared<SavePlayerSettings>(repository, logger));
    }
};

TEST_F(PlayerSettingsControllerTest, StoredSettingsArrivePublishedOnce)
{
    auto controller = makeController();
    int published = 0;
    QObject::connect(controller.get(), &StateHolderBase::stateChanged, [&] { ++published; });
    EXPECT_EQ(controller->state(), PlayerSettings());
    // The read is held until here, so the listener is connected before the result can be
    // published.
    repository->released = true;
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading(); }));
    EXPECT_EQ(controller->state(), repository->stored);
    EXPECT_EQ(published, 1);
    EXPECT_TRUE(repository->saved.empty());
}

TEST_F(PlayerSettingsControllerTest, ChangeDuringTheLoadWinsAndIsSaved)
{
    auto controller = makeController();
    runTask(controller->setSubtitleScale(1.25));
    repository->released = true;
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading(); }));
    // The stored record, with scale 2.0 and aspect cover, is dropped as a whole: the aspect stays
    // contain because the change was made on the defaults.
    EXPECT_EQ(controller->state(), PlayerSettings().copyWith(1.25));
    ASSERT_EQ(repository->saved.size(), 1u);
    EXPECT_EQ(repository->saved[0], PlayerSettings().copyWith(1.25));
}

TEST_F(PlayerSettingsControllerTest, FailedLoadKeepsTheDefaultsAndClosedHolderPublishesNothing)
{
    repository->failRead = true;
    auto failing = makeController();
    repository->released = true;
    ASSERT_TRUE(waitUntil([&] { return !failing->isLoading(); }));
    EXPECT_EQ(failing->state(), PlayerSettings());

    repository->failRead = false;
    // The read has to be held again before the next controller is built, or its load could finish
    // before close().
    repository->released = false;
    auto closed = makeController();
    closed->close();
    repository->released = true;
    ASSERT_TRUE(waitUntil([&] { return !closed->isLoading(); }));
    // The load ends and isLoading() turns false, yet the stored 2.0 and cover do not reach the
    // closed holder.
    EXPECT_EQ(closed->state(), PlayerSettings());
}

TEST_F(PlayerSettingsControllerTest, SettersChangeOneFieldAndTheSameAspectWritesNothing)
{
    repository->released = true;
    auto controller = makeController();
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading(); }));
    const PlayerSettings loaded = controller->state();

    // The loaded aspect is already cover, so there is no change to save.
    runTask(controller->setAspect(QStringLiteral("cover")));
    EXPECT_TRUE(repository->saved.empty());
    runTask(controller->setAspect(QStringLiteral("fill")));
    runTask(controller->setSubtitleBackground(true));
    runTask(controller->setAutoPlayNext(false));
    // The arguments of copyWith follow the field order, and nullopt keeps a field: scale 2.0 and
    // light mode stay as loaded. The last save holds the whole record, not just the field that
    // changed.
    const PlayerSettings expected = loaded.copyWith(std::nullopt, std::nullopt, false, true, QStringLiteral("fill"));
    EXPECT_EQ(controller->state(), expected);
    ASSERT_EQ(repository->saved.size(), 3u);
    EXPECT_EQ(repository->saved.back(), expected);
}

TEST_F(PlayerSettingsControllerTest, ControllerGoneBeforeTheLoadEndsIsSafe)
{
    auto controller = makeController();
    // Destroys the controller while its read is still waiting; the fixture keeps the repository
    // alive for it.
    controller.reset();
    repository->released = true;
    // The load finishes without a holder to publish to.
    bool settled = false;
    // 20 ms leaves room for the 1 ms poll to see the release and for the read to finish. The
    // lambda refers to a local, so the test waits for it before returning.
    QTimer::singleShot(20, [&] { settled = true; });
    EXPECT_TRUE(waitUntil([&] { return settled; }));
}

} // namespace
} // namespace tavelin
