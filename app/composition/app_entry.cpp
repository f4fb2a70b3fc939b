#include "app/composition/app_entry.h"

#include "app/browse/home/home_route.h"
#include "app/composition/app_process.h"
#include "app/composition/program_startup_steps.h"
#include "app/composition/screen_preload.h"
#include "app/core/app_logger.h"
#include "app/core/completion.h"
#include "app/core/detached_task.h"
#include "app/core/errors.h"
#include "app/core/redaction.h"
#include "app/core/running_requests.h"
#include "app/core/service_locator.h"
#include "app/kit/backend/backend_access.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/theme/app_theme.h"
#include "app/player/engine/mpv_core.h"
#include "app/root/app_root.h"
#include "app/root/lifecycle/startup_failure_view.h"
#include "app/root/lifecycle/startup_wait_view.h"
#include "app/signin/login_screen_controller.h"
#include "app/storage/secure_box_manager.h"
#include "platform/imagecache/artwork_image_provider.h"
#include "platform/mpv/mpv_library.h"
#include "platform/system/key_value_preferences.h"

#include <QColor>
#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <optional>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("AppStartup");
constexpr std::chrono::milliseconds kBannerDelay{20};
const QUrl kFramePage(QStringLiteral("qrc:/qt/qml/Tavelin/Root/qml/AppRootFrame.qml"));
const QUrl kStartupErrorPage(QStringLiteral("qrc:/qt/qml/Tavelin/Root/lifecycle/qml/StartupErrorPage.qml"));
const QUrl kStartupSplashPage(QStringLiteral("qrc:/qt/qml/Tavelin/Root/lifecycle/qml/StartupSplashPage.qml"));

// What the render thread has told since a page was set.
struct FramesSincePageSet {
    std::atomic<bool> synchronised = false;
    std::atomic<bool> swapped = false;
};

class AppProcess final : public RunningApp {
public:
    AppProcess(AppEmbedding embedding, std::unique_ptr<StartupSteps> steps, ServiceLocator& locator, std::shared_ptr<Clock> clock)
        : embedding_(std::move(embedding)), window_(embedding_.window), locator_(locator), steps_(std::move(steps)), clock_(std::move(clock))
    {
        if (window_) {
            // The app's QML module is built into this library.
            window_->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
            // Every artwork view loads through the disk cache; the engine owns the provider.
            installArtworkImageProvider(
                *window_->engine(),
                [] {
                    // None once the services are gone at the end of the run.
                    ServiceLocator& locator = ServiceLocator::instance();
                    return locator.isRegistered<ArtworkImageCache>() ? locator.get<ArtworkImageCache>() : nullptr;
                },
                window_.data());
            window_->setResizeMode(QQuickView::SizeRootObjectToView);
        }
    }

    ~AppProcess() override
    {
        alive_.reset();
        // The realtime feed goes quiet first: a change it heard while the
        // run ends would start a read after the running ones were ended,
        // and nothing would end that one.
        if (const auto client = backendClientIfSet()) client->realtime().stop();
        if (const auto retried = retried_.lock()) retried->complete();
        endScreens();
        root_.reset();
        failure_.reset();
        steps_.reset();
        // Every service goes while the application object still exists; the
        // requests still running end first, so whatever waits on them ends
        // while its services are there.
        abortRunningRequestsOfThisThread();
        locator_.reset();
        setBackendClientInstance(nullptr);
        SecureBoxManager::setShared(nullptr);
        // The engines' teardown threads and the workers end before the host does.
        if (waitForMpvTeardowns(std::chrono::seconds(5))) endFfmpegLogKeeper();
        else AppLogger().logError(QStringLiteral("A player engine did not shut down in time"), kTag);
        programMpvLibrary().endStartedLoad();
        QThreadPool::globalInstance()->waitForDone();
        // The event loop has ended: what this end handed to deleteLater
        // (timers, replies) goes now, or it would never go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        endNetworkOfThisThread();
    }

    void endScreens() override
    {
        disconnectFrameWatch();
        QObject::disconnect(splashWatch_);
        // Its components belong to the window's engine.
        preload_.reset();
        if (window_) window_->setSource(QUrl());
        if (locator_.isRegistered<NavigationService>()) locator_.get<NavigationService>()->releaseAllPages();
        // No dialog can be answered any more; one left open would keep its
        // waiter for good.
        if (locator_.isRegistered<DialogService>()) locator_.get<DialogService>()->endAll();
    }

    void begin() { startDetached(main()); }

private:
    QCoro::Task<> main()
    {
        const std::weak_ptr<bool> alive = alive_;
        // Start-up runs up to its first wait before the splash is made: its
        // questions to the keychain are then answered while the splash is
        // built and drawn.
        std::optional<QCoro::Task<QString>> first(startApp(*steps_, locator_, clock_));
        showSplash();
        preloadFirstScreens();
        QString route;
        for (;;) {
            std::exception_ptr error;
            try {
                QCoro::Task<QString> starting = first ? std::move(*first) : startApp(*steps_, locator_, clock_);
                first.reset();
                route = co_await starting;
            } catch (...) {
                error = std::current_exception();
            }
            if (alive.expired()) co_return;
            if (!error) break;
            AppLogger().logError(QStringLiteral("Start-up failed: ") + redactSensitiveText(describeException(error)), kTag);
            showFailure(error);
            // Woken by a retry, or by the end of the program, which would
            // otherwise leave this frame waiting for good.
            const auto retried = std::make_shared<Completion>();
            retried_ = retried;
            QObject::connect(failure_.get(), &StartupFailureView::retryRequested, failure_.get(), [retried] { retried->complete(); },
                Qt::SingleShotConnection);
            auto waiter = Completion::waitFor(retried);
            co_await waiter;
            if (alive.expired()) co_return;
        }
        showRoot(route);
    }

    // The user's language before start-up has set it up: the saved choice,
    // else the system's.
    static std::shared_ptr<Translator> earlyTranslator()
    {
        auto translator = std::make_shared<Translator>(std::make_shared<SettingsPreferences>());
        translator->initialize();
        return translator;
    }

    // Until the first screen or the error page, the splash; the keychain
    // may keep start-up waiting for long.
    void showSplash()
    {
        if (!window_) return;
        wait_ = std::make_unique<StartupWaitView>(earlyTranslator());
        // The splash's ground is the window's own colour, set before the
        // window is first shown: nothing flashes white, and a first frame
        // with nothing on it is only cleared.
        window_->setColor(QColor(10, 10, 10));
        window_->setInitialProperties({{QStringLiteral("wait"), QVariant::fromValue(wait_.get())}});
        window_->setSource(kStartupSplashPage);
        logLoadErrors();
        showBannerAfterTheFirstFrame();
    }

    // The frame and the pages a start most often ends on: signed out, and
    // signed in or as a guest.
    void preloadFirstScreens()
    {
        if (!window_) return;
        preload_ = std::make_unique<ScreenPreload>(*window_->engine(), QList<QUrl>{kFramePage, loginRoute().page, homeRoute().page});
    }

    // The window's first frame is the splash's background alone. A frame
    // drawn for an expose keeps the main thread waiting until it is on the
    // screen, and a software renderer compiles the shaders of the banner's
    // picture first: start-up would stand still meanwhile. Drawn in a later
    // frame (once the expose that showed the window has been handled), the
    // banner comes while start-up goes on.
    void showBannerAfterTheFirstFrame()
    {
        splashWatch_ = QObject::connect(window_, &QQuickWindow::frameSwapped, &context_, [this] {
            QObject::disconnect(splashWatch_);
            QTimer::singleShot(kBannerDelay, wait_.get(), [wait = wait_.get()] { wait->showBanner(); });
        }, Qt::QueuedConnection);
    }

    std::shared_ptr<Translator> failureTranslator()
    {
        std::shared_ptr<Translator> translator;
        try {
            translator = locator_.get<Translator>();
        } catch (const std::exception& error) {
            AppLogger().logError(QStringLiteral("No translator for the start-up error: ") + describeException(error), kTag);
            translator = earlyTranslator();
        }
        // Start-up may have failed before the language was chosen.
        if (translator->locale().isEmpty()) translator->initialize();
        return translator;
    }

    void showFailure(const std::exception_ptr& error)
    {
        if (!failure_) failure_ = std::make_unique<StartupFailureView>(failureTranslator());
        failure_->show(error);
        if (!window_ || showingFailure_) return;
        showingFailure_ = true;
        window_->setInitialProperties({{QStringLiteral("failure"), QVariant::fromValue(failure_.get())}});
        window_->setSource(kStartupErrorPage);
        logLoadErrors();
        watchFirstFrame(kStartupErrorScreen);
    }

    void showRoot(const QString& route)
    {
        root_ = std::make_unique<AppRoot>(route, locator_);
        if (!window_) return;
        showingFailure_ = false;
        window_->setInitialProperties({});
        window_->setSource(kFramePage);
        failure_.reset();
        if (logLoadErrors()) {
            // A frame that does not load is a fault of the program; say so
            // instead of leaving the window empty.
            showFailure(std::make_exception_ptr(AppError(QStringLiteral("The app's screens could not be loaded"))));
            return;
        }
        watchFirstFrame({});
    }

    bool logLoadErrors()
    {
        if (window_->status() != QQuickView::Error) return false;
        for (const QQmlError& error : window_->errors()) AppLogger().logError(QStringLiteral("Screen failed to load: ") + error.toString(), kTag);
        return true;
    }

    // The first frame of the first screen: for the failure page the first
    // frame at all, for the frame the first one with a route on the stack.
    // Told to the host, and the media engine's library is loaded from then on.
    void watchFirstFrame(const QString& screen)
    {
        if (reported_) return;
        disconnectFrameWatch();
        // A frame already being drawn when the page was set still shows what
        // was there before: only the swap of a frame synchronised from now on
        // shows the page. Both are told on the render thread, in that order.
        const auto frames = std::make_shared<FramesSincePageSet>();
        syncWatch_ = QObject::connect(window_, &QQuickWindow::afterSynchronizing, window_, [frames] { frames->synchronised = true; },
            Qt::DirectConnection);
        swapWatch_ = QObject::connect(window_, &QQuickWindow::frameSwapped, window_, [frames] {
            if (frames->synchronised) frames->swapped = true;
        }, Qt::DirectConnection);
        // The context makes the check run on the UI thread.
        frameWatch_ = QObject::connect(window_, &QQuickWindow::frameSwapped, &context_, [this, screen, frames] {
            // Several swaps may be queued before the first one is handled.
            if (reported_ || !frames->swapped) return;
            QString shown = screen;
            if (shown.isEmpty()) {
                shown = locator_.get<NavigationService>()->topRoute();
                if (shown.isEmpty()) return;
            }
            disconnectFrameWatch();
            reported_ = true;
            preload_.reset();
            if (embedding_.firstScreenShown) embedding_.firstScreenShown(shown);
            // Not before: glibc loads one library at a time, and libmpv with
            // the libraries behind it would hold up every load of the first
            // screen. A player opened before the load ends waits for it.
            programMpvLibrary().start();
        }, Qt::QueuedConnection);
    }

    void disconnectFrameWatch()
    {
        QObject::disconnect(frameWatch_);
        QObject::disconnect(syncWatch_);
        QObject::disconnect(swapWatch_);
    }

    AppEmbedding embedding_;
    QPointer<QQuickView> window_;
    ServiceLocator& locator_;
    std::unique_ptr<StartupSteps> steps_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<StartupWaitView> wait_;
    std::unique_ptr<StartupFailureView> failure_;
    std::unique_ptr<AppRoot> root_;
    std::unique_ptr<ScreenPreload> preload_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::weak_ptr<Completion> retried_;
    QObject context_;
    QMetaObject::Connection frameWatch_;
    QMetaObject::Connection syncWatch_;
    QMetaObject::Connection swapWatch_;
    QMetaObject::Connection splashWatch_;
    bool showingFailure_ = false;
    bool reported_ = false;
};

} // namespace

std::unique_ptr<RunningApp> startAppProcess(AppEmbedding embedding, std::unique_ptr<StartupSteps> steps, std::shared_ptr<Clock> clock)
{
    auto app = std::make_unique<AppProcess>(std::move(embedding), std::move(steps), ServiceLocator::instance(), std::move(clock));
    app->begin();
    return app;
}

void startAppBeforeTheWindow() { startLoadingAppFonts(); }

std::unique_ptr<RunningApp> startTavelinApp(AppEmbedding embedding)
{
    auto steps = std::make_unique<ProgramStartupSteps>(ServiceLocator::instance(), embedding.window, embedding.messenger);
    return startAppProcess(std::move(embedding), std::move(steps), systemClock());
}

} // namespace tavelin
