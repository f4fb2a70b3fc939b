/*
 * Builds the surroundings in which a test can open a player page without a window: makers of queue
 * parameters, and a world that fills the global ServiceLocator with fakes and drives them. A test
 * creates the world, opens a page through the navigation, then plays the engine's part by emitting
 * its signals and moves time with advance(). The PlayerController and the engine made for the
 * newest page stay reachable through the world. Because the locator is shared by the whole process
 * and emptied by each new world, only one world may live at a time.
 */
#pragma once

#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/user_list_use_cases.h"
#include "app/core/service_locator.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_lifecycle_host.h"
#include "app/kit/pages/page_marker_service.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/player/native/picture_in_picture_controller.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/playerpage/player_screen_controller.h"
#include "app/storage/local_box_opener.h"
#include "app/storage/stored_record.h"
#include "tests/catalog/lists/user_list_fakes.h"
#include "tests/player/engine/player_test_rig.h"
#include "tests/support/stand_in_route.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace tavelin::testing {

inline PlayerQueueItem channel(int number)
{
    // Numbers count from 0 in channelList(), so the third channel is number 2 with id "1002" and
    // guide id "ch2.tv".
    PlayerQueueItem item;
    item.id = QString::number(1000 + number);
    item.title = QStringLiteral("Channel ") + QString::number(number);
    item.guideChannelId = QStringLiteral("ch") + QString::number(number) + QStringLiteral(".tv");
    return item;
}

inline PlayerQueueItem episode(int season, int number, std::int64_t seconds = 1200)
{
    PlayerQueueItem item;
    // Season and number are joined without a separator: season 1, episode 2 gives "e12". Keep both
    // to one digit, since (1, 12) and (11, 2) would both give "e112".
    item.id = QStringLiteral("e%1%2").arg(season).arg(number);
    item.title = QStringLiteral("Chapter ") + QString::number(number);
    item.containerExtension = QStringLiteral("mkv");
    item.durationSecs = seconds;
    item.season = season;
    item.episode = number;
    return item;
}

inline PlayerPageParams channelList(int count, int start)
{
    PlayerPageParams params;
    params.contentType = QStringLiteral("live");
    for (int i = 0; i < count; ++i) params.queue.append(channel(i));
    // The start is passed on as it is, even outside the queue, so that a test can see how the page
    // handles a bad index.
    params.startIndex = start;
    return params;
}

inline PlayerPageParams series(int count, int start = 0, std::int64_t seconds = 1200)
{
    PlayerPageParams params;
    params.contentType = QStringLiteral("series");
    params.collectionTitle = QStringLiteral("Harbour Lights");
    params.seriesId = QStringLiteral("77");
    // Episodes are numbered from 1 while `start` is an index from 0: series(2, 1) starts at the
    // second episode, "e12".
    for (int i = 1; i <= count; ++i) params.queue.append(episode(1, i, seconds));
    params.startIndex = start;
    return params;
}

inline PlayerPageParams movie(const QString& id = QStringLiteral("m1"))
{
    PlayerPageParams params;
    params.contentType = QStringLiteral("movie");
    PlayerQueueItem item;
    item.id = id;
    item.title = QStringLiteral("The Long Night");
    item.containerExtension = QStringLiteral("mp4");
    params.queue = {item};
    return params;
}

// A page owns its controller; the mini player is handed a view of it.
inline std::shared_ptr<PlayerScreenController> viewOf(PlayerScreenController* controller)
{
    // The aliasing constructor over an empty owner gives a pointer that is not null but owns
    // nothing. It never deletes the controller and does not keep it alive, so the page must
    // outlive every view.
    return std::shared_ptr<PlayerScreenController>(std::shared_ptr<void>(), controller);
}

// Everything the player page takes from the container, over fakes: the
// user lists and accounts in memory, stream sources from a script, an
// engine of the test's choosing, time in the test's hands, a platform's
// picture-in-picture without a native side unless a test gives it one.
class PlayerPageWorld {
public:
    using EngineMaker = std::function<std::shared_ptr<MediaEngine>()>;

    // Every player controller gets an engine of its own, as in the program.
    explicit PlayerPageWorld(EngineMaker makeEngine = [] { return std::make_shared<FakeMediaEngine>(); },
        std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(), const QUrl& homePage = QUrl())
        : scheduler(std::move(scheduler)), parts{nullptr, this->scheduler, this->scheduler->clock()}, makeEngine_(std::move(makeEngine))
    {
        parts.windowService = windowService;
        parts.continueWatching = continueWatching;
        ServiceLocator& locator = ServiceLocator::instance();
        // Drops whatever an earlier test registered before this world's own objects go in.
        locator.reset();
        locator.registerLazySingleton<PageMarkerService>([] { return std::make_shared<PageMarkerService>(); });
        locator.registerSingleton<AppLogger>(lists.logger);
        locator.registerSingleton<AppLifecycleObserver>(lifecycle);
        locator.registerSingleton<DialogService>(dialogs);
        locator.registerSingleton<NavigationService>(navigation);
        locator.registerSingleton<Translator>(parts.translator);
        locator.registerSingleton<GetSelectedAccount>(lists.getSelectedAccount);
        locator.registerSingleton<GetStreamSource>(sources);
        locator.registerSingleton<LoadContinueWatchingUseCase>(loadProgress);
        locator.registerSingleton<ContinueWatchingController>(continueWatching);
        locator.registerSingleton<PlayerSettingsController>(settings);
        // Each request gets a new controller, but all of them sit on the one service, so a state
        // reported there reaches whichever page is open.
        locator.registerFactory<PictureInPictureController>([this] { return std::make_shared<PictureInPictureController>(pictureInPicture); });
        locator.registerFactoryWithParam<PlayerController, bool>([this](bool) {
            // The engine is replaced before makeController() reads `parts`, which is what gives
            // each controller its own. `parts` and `player` therefore describe the newest page,
            // and they keep its engine and controller readable after that page has closed.
            parts.engine = makeEngine_();
            auto made = makeController(parts);
            std::shared_ptr<PlayerController> shared(made.release());
            player = shared;
            return shared;
        }, false);
        navigation->registerRoutes({standInRoute(QStringLiteral("home"), homePage), playerRouteEntry()});
    }
    ~PlayerPageWorld()
    {
        // The order matters: pages go first, then the objects they left for deferred deletion,
        // which processEvents() alone would not delete here, and only then the registrations they
        // may still look up. Some registered factories capture `this`, so the locator must be
        // empty before the world is gone.
        navigation->releaseAllPages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ServiceLocator::instance().reset();
    }

    // The cast is unchecked: it needs a world whose maker returns FakeMediaEngine, and a page
    // opened before, because the engine is set only when a controller is made.
    FakeMediaEngine& fakeEngine() const { return static_cast<FakeMediaEngine&>(*parts.engine); }
    void settle()
    {
        // One queued event may post another, so several rounds let short chains of them finish.
        // The manual clock does not move.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    void advance(std::chrono::milliseconds by)
    {
        // Timers that fall due run first, then the queued work they caused.
        scheduler->advance(by);
        settle();
    }

    // Home, then the player route on top, started without a window as its
    // page would start it; its controller.
    PlayerScreenController* open(const PlayerPageParams& params) { return openWith(QVariant::fromValue(params)); }
    PlayerScreenController* openWith(const QVariant& arguments)
    {
        // Home lies underneath so that closing the player has a page to return to; a first open()
        // thus gives a depth of 2.
        navigation->pushRoute(QStringLiteral("home"));
        navigation->topPage()->start(nullptr);
        navigation->pushRoute(QStringLiteral("player"), arguments, true);
        PageLifecycleHost* page = navigation->topPage();
        if (!page) return nullptr;
        page->start(nullptr);
        settle();
        // Null when the page's controller is of another class, so tests check the result before
        // using it.
        return qobject_cast<PlayerScreenController*>(page->controller());
    }

    // The engine starts showing a picture of a medium of `duration`.
    void play(Micros duration, Micros position = Micros(0))
    {
        // Only signals are sent, so the controller learns of a running medium just as it would
        // from an engine. Tests that need a half-started state emit some of these themselves.
        FakeMediaEngine& engine = fakeEngine();
        Q_EMIT engine.durationChanged(duration);
        Q_EMIT engine.positionChanged(position);
        Q_EMIT engine.bufferingChanged(false);
        Q_EMIT engine.playingChanged(true);
        Q_EMIT engine.videoWidthChanged(1280);
        settle();
    }

    // A window of the player's pages: OpenGL for the video, the app's theme
    // over `opener`, its QML modules, and the engine's warnings kept.
    void prepareWindow(QQmlApplicationEngine& qml, QStringList& warnings, const std::shared_ptr<LocalBoxOpener>& opener) const
    {
        // Qt takes the graphics API only before the first QQuickWindow is made, so call this
        // before loading any QML.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        ServiceLocator& locator = ServiceLocator::instance();
        registerRecordReader<ThemePrefs>(locator);
        auto model = std::make_shared<ThemeVariantModel>(std::make_shared<ThemePrefsStore>(lists.logger, opener));
        locator.registerSingleton<AppTheme>(std::make_shared<AppTheme>(model));
        qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The list is captured by reference and must live as long as `qml` can still report
        // warnings.
        QObject::connect(&qml, &QQmlApplicationEngine::warnings, [&warnings](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    }

    QStringList requestedIds() const
    {
        // In order of request, over all pages of this world and with repeats, so switching back to
        // a channel lists its id again.
        QStringList ids;
        for (const StreamSourceParams& request : sources->requests) ids.append(request.streamId);
        return ids;
    }

    // Stays the first member: many of those below are built from its logger, clock and progress
    // table, and members are initialised in the order of declaration.
    UserListWorld lists;
    // The constructor moves its parameter of the same name into this member and then builds
    // `parts` from `this->scheduler`, so this must stay declared above `parts`.
    std::shared_ptr<ManualScheduler> scheduler;
    std::shared_ptr<FakeWindowManager> windowManager = std::make_shared<FakeWindowManager>();
    std::shared_ptr<WindowService> windowService = std::make_shared<WindowService>(lists.logger, windowManager);
    std::shared_ptr<LoadContinueWatchingUseCase> loadProgress = lists.useCase<LoadContinueWatchingUseCase>(lists.progress);
    std::shared_ptr<ContinueWatchingController> continueWatching = std::make_shared<ContinueWatchingController>(loadProgress,
        lists.useCase<SaveProgressUseCase>(lists.progress), lists.useCase<RemoveProgressUseCase>(lists.progress), lists.getSelectedAccount,
        lists.logger, lists.clock);
    ControllerParts parts;
    // Another name for the store inside `parts`, not a second one; `settings` below writes to that
    // same store.
    std::shared_ptr<MemoryTrackChoices>& settingsStore = parts.choices;
    std::shared_ptr<PlayerSettingsController> settings = std::make_shared<PlayerSettingsController>(
        std::make_shared<LoadPlayerSettings>(parts.choices, lists.logger), std::make_shared<SavePlayerSettings>(parts.choices, lists.logger));
    std::shared_ptr<ScriptedStreamSource> sources = std::make_shared<ScriptedStreamSource>();
    std::shared_ptr<AppLifecycleObserver> lifecycle = std::make_shared<AppLifecycleObserver>(true);
    std::shared_ptr<DialogService> dialogs = std::make_shared<DialogService>(nullptr);
    // The platform's picture-in-picture; a test plays its native side on `native`.
    NativeMessengers native;
    std::shared_ptr<PictureInPictureService> pictureInPicture = std::make_shared<PictureInPictureService>(native);
    // Shares its clock and scheduler with the player's parts, so advance() moves page timing and
    // playback timing together.
    std::shared_ptr<NavigationService> navigation =
        std::make_shared<NavigationService>(lists.logger, lifecycle, scheduler->clock(), scheduler);
    // The last controller the container made.
    std::shared_ptr<PlayerController> player;

private:
    EngineMaker makeEngine_;
};

} // namespace tavelin::testing
