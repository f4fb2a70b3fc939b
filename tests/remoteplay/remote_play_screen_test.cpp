#include "app/core/service_locator.h"
#include "app/kit/localization/translator.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/player/remote/remote_play_request_builder.h"
#include "app/remoteplay/remote_play_scope.h"
#include "app/storage/stored_record.h"
#include "platform/system/key_value_preferences.h"
#include "tests/support/backend_standin/standin_remote_play.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/quick_items.h"
#include "tests/support/remote_play_world.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"

#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::findItem;
using testing::RemotePlayWorld;
using testing::runTask;
using testing::waitUntil;

// The film of a detail page, as its controller would build it.
class FilmRequest final : public QObject, public RemotePlayRequestBuilder {
public:
    QCoro::Task<std::optional<RemotePlayPayload>> buildRemotePlayRequest() override
    {
        // Counted as a build starts, so a test can tell a press that was ignored from one that
        // began a second request.
        ++builds;
        co_return RemotePlayWorld::film();
    }
    int builds = 0;
};

// Resolved from the folder that __FILE__ names, so the source tree must be present where the test
// runs.
QUrl testQml(const char* name)
{
    return QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("qml/") + QString::fromLatin1(name)));
}

// Both styles of the button on a page, each over a controller of its own
// against the service stand-in, and the TVs of the test.
class RemotePlayScreenTest : public ::testing::Test {
protected:
    // The locator is one instance for the whole process, so it is emptied before it gets this
    // test's own objects. The registrations have to be complete before openPage() creates the QML.
    void SetUp() override
    {
        ASSERT_TRUE(world.ready());
        ServiceLocator& locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<AppLogger>(world.logger);
        registerRecordReader<ThemePrefs>(locator);
        auto model = std::make_shared<ThemeVariantModel>(std::make_shared<ThemePrefsStore>(world.logger, boxes.opener));
        locator.registerSingleton<AppTheme>(std::make_shared<AppTheme>(model));
        // The locale is fixed because some expectations compare English text, such as "Play on TV"
        // and "TV 1".
        translator->initialize(QStringLiteral("en_US"));
        locator.registerSingleton<Translator>(translator);
        world.registerIn(locator);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // QML reports a failing binding as a warning and carries on, so the texts are gathered
        // here. Tests print them when the page does not open, and some also demand that the list
        // is empty.
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    }
    void TearDown() override
    {
        engine.clearComponentCache();
        ServiceLocator::instance().reset();
    }

    // The page, once both buttons know their TVs.
    bool openPage(std::size_t tvs)
    {
        // Initial properties reach only a load that follows, so the film source has to be set
        // first. It travels as a QObject pointer, which FilmRequest can give because it derives
        // from QObject besides the builder interface.
        engine.setInitialProperties({{QStringLiteral("source"), QVariant::fromValue<QObject*>(&request)}});
        engine.load(testQml("RemotePlayTestWindow.qml"));
        // A QML file that fails to load leaves no root object. The false returned here makes the
        // caller's ASSERT print the collected warnings.
        if (engine.rootObjects().isEmpty()) return false;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        if (!QTest::qWaitForWindowExposed(window)) return false;
        // Activation is asked for and given time, but its result is dropped: exposure and the TV
        // counts alone decide whether the page is open.
        window->requestActivate();
        (void)QTest::qWaitForWindowActive(window);
        // Each button has a scope of its own, so one of them knowing its TVs says nothing about
        // the other.
        return waitUntil([&] { return scope("labelledPlayOnTv")->targetCount() == int(tvs) && scope("iconPlayOnTv")->targetCount() == int(tvs); });
    }
    QQuickItem* find(const QString& name) const { return findItem(window->contentItem(), name); }
    // The button of the icon-style place (the labelled place holds a hidden one too).
    QQuickItem* iconButton() const { return findItem(find(QStringLiteral("iconPlayOnTv")), QStringLiteral("playOnTvIconButton")); }
    // Goes through the item's scope property to the C++ object behind it, so a test can ask
    // targetCount() or busy() directly. The result is null when no item has that name.
    RemotePlayScope* scope(const char* button) const
    {
        QQuickItem* item = find(QString::fromLatin1(button));
        return item ? item->property("scope").value<RemotePlayScope*>() : nullptr;
    }
    void click(QQuickItem* item)
    {
        // ASSERT_NE leaves only this helper: the failure is recorded, but the calling test goes on
        // without the click.
        ASSERT_NE(item, nullptr);
        // The press goes to the item's centre in window coordinates, so Qt's own hit testing
        // decides who receives it. An item of 40 by 20 at (100, 50) is pressed at (120, 60), and
        // whatever covers that point gets the press instead.
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    QString snackText() const { return find(QStringLiteral("snacks"))->property("currentText").toString(); }
    void keep(const QString& state)
    {
        if (testing::screenshotsWanted()) EXPECT_FALSE(testing::keepScreenshot(window, QStringLiteral("play-on-tv"), state).isEmpty());
    }
    QString t(const char* key) const { return translator->t(QString::fromLatin1(key)); }
    // The row of the chooser on screen, from 0 (the sheet lies in the
    // window's overlay, within its content item).
    QQuickItem* chooserRow(int row) const
    {
        QList<QQuickItem*> items;
        testing::collectItems(window->contentItem(), items);
        // A row that exists but is hidden counts as absent, so chooserShown() turns false whether
        // closing the sheet hides its rows or destroys them.
        for (QQuickItem* item : items) {
            if (item->objectName() == QStringLiteral("tvRow-") + QString::number(row) && item->isVisible()) return item;
        }
        return nullptr;
    }
    bool chooserShown() const { return chooserRow(0) != nullptr; }

    RemotePlayWorld world;
    testing::BoxTestEnvironment boxes;
    std::shared_ptr<Translator> translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
    FilmRequest request;
    // Declared after the world, the translator and the request, and so destroyed before them: the
    // window goes while the objects its QML refers to still exist.
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QStringList warnings;
};

TEST_F(RemotePlayScreenTest, WithoutATvTheButtonsTakeNoSpace)
{
    ASSERT_TRUE(openPage(0)) << warnings.join('\n').toStdString();
    EXPECT_FALSE(find(QStringLiteral("labelledPlayOnTv"))->isVisible());
    // Being hidden is not enough, as an implicit width of 0 is what keeps the button from asking
    // for room.
    EXPECT_EQ(find(QStringLiteral("labelledPlayOnTv"))->implicitWidth(), 0);
    EXPECT_FALSE(find(QStringLiteral("iconPlayOnTv"))->isVisible());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(RemotePlayScreenTest, WithOneTvAPressSendsAtOnceAndTheSnackBarFollowsTheTv)
{
    auto tv = world.bringUpTv(QStringLiteral("tv-living-room"));
    // A silent TV holds the send open, so the busy state can be examined for as long as needed,
    // until answerLast() ends it below.
    tv->answerWith(testing::FakeTv::Answer::silence);
    ASSERT_TRUE(openPage(1)) << warnings.join('\n').toStdString();
    EXPECT_EQ(find(QStringLiteral("playOnTvButton"))->property("label").toString(), QStringLiteral("Play on TV"));
    keep(QStringLiteral("one-tv"));

    click(find(QStringLiteral("playOnTvButton")));
    // The claim shows that the command has reached the TV. The busy checks that follow hold only
    // between this point and the TV's answer.
    ASSERT_TRUE(waitUntil([&] { return tv->claimed().size() == 1; }));
    EXPECT_FALSE(chooserShown()) << "one TV needs no choice";
    EXPECT_EQ(tv->claimed().first().payload, RemotePlayWorld::film());
    EXPECT_EQ(snackText(), t("remote_play_sending"));
    EXPECT_TRUE(find(QStringLiteral("playOnTvButton"))->property("loading").toBool()) << "drawn busy while the TV is awaited";
    keep(QStringLiteral("sending"));
    click(find(QStringLiteral("playOnTvButton")));
    // Gives an unwanted second request time to show itself; without this the count could still be
    // 1 merely because nothing had run yet.
    world.settle();
    EXPECT_EQ(request.builds, 1) << "a press while busy does nothing";

    runTask(tv->answerLast(testing::FakeTv::Answer::start));
    ASSERT_TRUE(waitUntil([&] { return snackText() == t("remote_play_started"); }));
    EXPECT_TRUE(waitUntil([&] { return !find(QStringLiteral("playOnTvButton"))->property("loading").toBool(); })) << "ready for the next send";
    keep(QStringLiteral("started"));
}

TEST_F(RemotePlayScreenTest, WithTwoTvsTheChooserListsThemNumberedAndADismissalSendsNothing)
{
    auto livingRoom = world.bringUpTv(QStringLiteral("tv-living-room"));
    auto bedroom = world.bringUpTv(QStringLiteral("tv-bedroom"));
    ASSERT_TRUE(openPage(2)) << warnings.join('\n').toStdString();

    click(iconButton());
    // The list makes its rows over the sheet's first frames: wait for both.
    ASSERT_TRUE(waitUntil([&] { return chooserRow(1) != nullptr; }));
    EXPECT_EQ(findItem(window->contentItem(), QStringLiteral("tvChooserTitle"))->property("text").toString(), t("remote_play_choose_tv"));
    QStringList labels;
    // Stops at the first index without a visible row, so a third row would lengthen the list and
    // fail the comparison.
    for (int row = 0; QQuickItem* item = chooserRow(row); ++row) labels.append(findItem(item, QStringLiteral("tvRowLabel"))->property("text").toString());
    EXPECT_EQ(labels, (QStringList{QStringLiteral("TV 1"), QStringLiteral("TV 2")})) << "numbered, with nothing of the TVs themselves";
    keep(QStringLiteral("chooser-two-tvs"));

    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !chooserShown(); }));
    // Settling first makes the empty lists meaningful: a command sent in spite of the dismissal
    // would have had time to arrive.
    world.settle();
    EXPECT_TRUE(livingRoom->claimed().isEmpty());
    EXPECT_TRUE(bedroom->claimed().isEmpty());
    EXPECT_EQ(world.results(QStringLiteral("remote_play_send")), QStringList());
    EXPECT_FALSE(scope("iconPlayOnTv")->busy());

    // The second row is the TV that came second.
    click(iconButton());
    ASSERT_TRUE(waitUntil([&] { return chooserRow(1) != nullptr; }));
    click(chooserRow(1));
    ASSERT_TRUE(waitUntil([&] { return bedroom->claimed().size() == 1; }));
    EXPECT_TRUE(livingRoom->claimed().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return snackText() == t("remote_play_started"); }));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The cases share one window and one TV and run in order, each on top of what the last one left.
// error-no-tv gives the TV's row to another user and error-rate gives it back, and the silence set
// by error-no-response stays in force for both. Moving or adding a case has to respect that.
TEST_F(RemotePlayScreenTest, EveryEndOfASendHasItsMessage)
{
    auto tv = world.bringUpTv(QStringLiteral("tv-living-room"));
    ASSERT_TRUE(openPage(1)) << warnings.join('\n').toStdString();
    struct Case {
        const char* state;
        std::function<void()> arrange;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"error-not-found", [&] { tv->answerWith(testing::FakeTv::Answer::fail, QStringLiteral("account_not_found")); }, "remote_play_error_not_found"},
        {"error-disabled", [&] { tv->answerWith(testing::FakeTv::Answer::fail, QStringLiteral("disabled")); }, "remote_play_error_disabled"},
        {"error-generic", [&] { tv->answerWith(testing::FakeTv::Answer::fail, QStringLiteral("decoder_missing")); }, "remote_play_error_generic"},
        {"error-no-response",
            [&] {
                tv->answerWith(testing::FakeTv::Answer::silence);
                // The 20 s pass on the test's scheduler once the TV has claimed the command, so
                // the wait for its answer runs out without real waiting. The connection is
                // single-shot, so a claim in a later case does not move the time again.
                QObject::connect(tv.get(), &testing::FakeTv::commandClaimed, &request, [this] { world.scheduler->advance(Milliseconds(20000)); },
                    Qt::SingleShotConnection);
            },
            "remote_play_error_no_response"},
        {"error-no-tv",
            [&] {
                // The TV was removed from the account since the list was read.
                world.standin.putRow(QStringLiteral("remote_play_devices"), json::object{{"device_id", "tv-living-room"}, {"user_id", "someone-else"},
                    {"os", nullptr}, {"last_seen_at", "2026-03-01T20:00:00.000000Z"}, {"created_at", "2026-03-01T20:00:00.000000Z"}});
            },
            "remote_play_error_no_tv"},
        {"error-rate",
            [&] {
                // The TV is the user's again, whose other devices have sent
                // their fill this minute.
                world.standin.putRow(QStringLiteral("remote_play_devices"), json::object{{"device_id", "tv-living-room"}, {"user_id", toJsonString(world.userId)},
                    {"os", nullptr}, {"last_seen_at", "2026-03-01T20:00:00.000000Z"}, {"created_at", "2026-03-01T20:00:00.000000Z"}});
                for (int i = 0; i < testing::kSendsPerMinute; ++i) {
                    world.standin.putRow(QStringLiteral("remote_play_commands"), json::object{{"id", toJsonString(QStringLiteral("earlier-%1").arg(i))},
                        {"user_id", toJsonString(world.userId)}, {"target_device_id", "tv-elsewhere"}, {"status", "started"},
                        {"created_at", toJsonString(world.standin.now().toIso8601())}});
                }
            },
            "remote_play_error_rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        c.arrange();
        click(find(QStringLiteral("playOnTvButton")));
        // The snack bar may still show the previous case's text here, so neighbouring cases need
        // messages that read differently, or this wait would pass at once.
        ASSERT_TRUE(waitUntil([&] { return snackText() == t(c.message); })) << snackText().toStdString();
        keep(QString::fromLatin1(c.state));
        // A press while busy does nothing, so the next case may start only when this send has
        // fully ended.
        ASSERT_TRUE(waitUntil([&] { return !scope("labelledPlayOnTv")->busy(); }));
    }
}

TEST_F(RemotePlayScreenTest, TheIconStyleTurnsIntoAProgressIndicatorWhileBusy)
{
    auto tv = world.bringUpTv(QStringLiteral("tv-living-room"));
    // Without an answer the send stays open, so the progress indicator is still there when it is
    // looked for.
    tv->answerWith(testing::FakeTv::Answer::silence);
    ASSERT_TRUE(openPage(1)) << warnings.join('\n').toStdString();
    QQuickItem* icon = iconButton();
    EXPECT_EQ(icon->x(), 12) << "after its leading inset";
    click(icon);
    ASSERT_TRUE(waitUntil([&] { return tv->claimed().size() == 1; }));
    // Searched for inside this button, as a search of the whole window could come upon the hidden
    // one in the labelled place.
    EXPECT_TRUE(findItem(icon, QStringLiteral("playOnTvProgress"))->isVisible());
    keep(QStringLiteral("icon-busy"));
}

} // namespace
} // namespace tavelin
