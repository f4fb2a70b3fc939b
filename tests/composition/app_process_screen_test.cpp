#include "app/composition/app_process.h"
#include "app/composition/program_startup_steps.h"
#include "app/core/detached_task.h"
#include "app/core/http_client.h"
#include "app/core/service_locator.h"
#include "app/kit/config/remote_config_cache.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/page_lifecycle_host.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/kit/telemetry/crash_reporting.h"
#include "platform/embedding/hang_watchdog_channel.h"
#include "platform/embedding/method_channel.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "platform/securestore/keychain_activity.h"
#include "platform/securestore/qt_keychain_secure_store.h"
#include "platform/telemetry/telemetry_runtime.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_runtime_config.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/thread_names.h"

#include <QCoroSignal>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::runTask;
using testing::waitUntil;

// A keychain that is locked until the test unlocks it. It tells the test
// when it is first asked.
class LockableKeychain final : public SecureKeyValueStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // A QCoro task starts running when it is called, so this check happens within the call
        // itself. If it throws, the error is kept in the task and reaches the caller at its
        // co_await.
        check();
        co_return co_await inner->read(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        check();
        co_await inner->write(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        check();
        co_await inner->remove(key);
    }
    void check()
    {
        // The callback is taken out before it runs, so it is told once even if it leads to another
        // keychain call. It comes ahead of the lock check, so a refused call counts as asking too.
        if (const auto told = std::exchange(firstAsked, nullptr)) told();
        if (locked) throw SecureStoreUnavailableError(QStringLiteral("The login keyring is locked"));
    }
    // Looked at on every call, so a test can unlock the keychain between two attempts.
    bool locked = false;
    std::function<void()> firstAsked;
    // Holds the items themselves. SetUp writes to it directly, which bypasses the lock check.
    std::shared_ptr<InMemorySecureStore> inner = std::make_shared<InMemorySecureStore>();
};

// The system keychain's side as on a fresh keyring: every call waits, as
// for the user to answer the system's prompt to create a keyring, until the
// test lets them through; then it keeps items as a keychain does.
class PromptingKeychain final : public QObject, public KeychainBackend {
    Q_OBJECT
public:
    QCoro::Task<KeychainReply> read(QString key) override
    {
        co_await answer();
        // Looked up after the wait, so an item written in the meantime is found. A missing key is
        // an ordinary reply with its own status, not an exception.
        if (!items_.contains(key)) co_return KeychainReply::failure(KeychainReply::Status::notFound, QStringLiteral("not found"));
        co_return KeychainReply::ok(items_.value(key));
    }
    QCoro::Task<KeychainReply> write(QString key, QString value) override
    {
        co_await answer();
        items_.insert(key, value);
        co_return KeychainReply::ok();
    }
    QCoro::Task<KeychainReply> remove(QString key) override
    {
        co_await answer();
        items_.remove(key);
        co_return KeychainReply::ok();
    }
    void letThrough()
    {
        // Cleared before the signal goes out: a resumed caller may ask again at once, and that
        // call would otherwise wait for a signal that has already passed.
        prompting_ = false;
        Q_EMIT answered();
    }

Q_SIGNALS:
    void answered();

private:
    QCoro::Task<> answer()
    {
        // A call made while the prompt is open suspends here until the signal, and one signal
        // resumes all that wait. Once the flag is cleared, calls go straight on.
        if (prompting_) co_await qCoro(this, &PromptingKeychain::answered);
    }

    bool prompting_ = true;
    QMap<QString, QString> items_;
};

// Image.Ready of an image's status.
constexpr int kImageReady = 1;

// The program's own start-up steps, over this test's keychain, boxes and
// service stand-in.
class TestProgramSteps final : public ProgramStartupSteps {
public:
    TestProgramSteps(QWindow* window, std::shared_ptr<MethodMessenger> messenger, std::shared_ptr<SecureKeyValueStore> keychain,
        testing::BoxTestEnvironment& boxes, BackendConfig service)
        : ProgramStartupSteps(ServiceLocator::instance(), window, std::move(messenger)), keychain_(std::move(keychain)), boxes_(boxes),
          service_(std::move(service))
    {
    }
    void configureServices() override
    {
        // The program's own registrations run first and the test's keychain follows, so that the
        // latter is the one in force.
        ProgramStartupSteps::configureServices();
        locator_.registerSingleton<SecureKeyValueStore>(keychain_);
        boxes_.installAsShared();
    }

protected:
    BackendConfig backendConfig() override { return service_; }

private:
    std::shared_ptr<SecureKeyValueStore> keychain_;
    // Only a reference: the environment belongs to the fixture, whose TearDown drops the app
    // before the members are destroyed.
    testing::BoxTestEnvironment& boxes_;
    BackendConfig service_;
};

// The app in a real window over its real services: the start-up error
// page, its retry, the frame on the first route, and the shutdown.
class AppProcessScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testing::startTavelinService(standin));
        // This setting outlives the test, while the temporary folder is deleted with the fixture,
        // so TearDown puts the empty path back.
        setTelemetryDataFolder(telemetry.path());
        // The service says maintenance, and the last run kept that answer:
        // the first route is the gate.
        standin.putRow(QStringLiteral("app_config"), json::object{{"key", "maintenance"}, {"value", json::object{{"title", json::object{{"en", "Back soon"}}}}}});
        runTask(RemoteConfigCache(keychain->inner).saveEnvelope(testing::runtimeConfigReply(standin, QStringLiteral("macos"), std::nullopt)));
        window->resize(1280, 820);
        window->show();
    }
    void TearDown() override
    {
        // Null when a test has already shut the app down itself or failed before starting it.
        // Otherwise the order is the program's own: screens, window, app.
        if (app) app->endScreens();
        window.reset();
        app.reset();
        uninstallCrashReportingForTesting();
        setTelemetryDataFolder(QString());
    }

    // Without an argument the app runs over the lockable keychain. The steps and the embedding
    // must get the same window and messenger, since the tests look at and talk to the app through
    // these two.
    void start(std::shared_ptr<SecureKeyValueStore> store = {})
    {
        AppEmbedding embedding;
        embedding.window = window.get();
        embedding.messenger = messenger;
        // Appended rather than overwritten, so a test that compares the whole list also notices an
        // unexpected screen before or after the right one.
        embedding.firstScreenShown = [this](const QString& screen) { firstScreens.append(screen); };
        app = startAppProcess(std::move(embedding),
            std::make_unique<TestProgramSteps>(window.get(), messenger, store ? store : keychain, boxes, standin.config()),
            systemClock());
    }
    // Searches afresh on each call and gives null when there is no root or no match, so it can be
    // polled while pages change. findChild leaves out the object it is called on, hence the
    // separate look at the root's own name.
    QQuickItem* item(const char* name) const
    {
        QQuickItem* root = window->rootObject();
        if (!root) return nullptr;
        if (root->objectName() == QLatin1String(name)) return root;
        return root->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    QString textOf(const char* name) const
    {
        QQuickItem* found = item(name);
        // A missing item reads as empty text, so the caller's check fails with a message instead
        // of crashing.
        return found ? found->property("text").toString() : QString();
    }

    testing::BackendStandin standin;
    testing::BoxTestEnvironment boxes;
    QTemporaryDir telemetry;
    std::shared_ptr<LockableKeychain> keychain = std::make_shared<LockableKeychain>();
    std::shared_ptr<MethodMessenger> messenger = std::make_shared<MethodMessenger>();
    std::unique_ptr<QQuickView> window = std::make_unique<QQuickView>();
    std::unique_ptr<RunningApp> app;
    QStringList firstScreens;
};

TEST_F(AppProcessScreenTest, ALockedKeychainShowsTheErrorPageAndRetryingOnceItIsOpenGoesToTheFirstRoute)
{
    // Set before start(), because the keychain is first asked while start() is still running.
    keychain->locked = true;
    start();
    ASSERT_TRUE(waitUntil([&] { return !firstScreens.isEmpty(); }));
    EXPECT_EQ(firstScreens, QStringList{kStartupErrorScreen});
    EXPECT_EQ(textOf("startupErrorTitle"), QStringLiteral("Tavelin could not start"));
    EXPECT_TRUE(textOf("startupErrorMessage").contains(QStringLiteral("keychain"))) << textOf("startupErrorMessage").toStdString();
    EXPECT_TRUE(textOf("startupErrorDetails").contains(QStringLiteral("locked")));
    if (testing::screenshotsWanted()) {
        EXPECT_FALSE(testing::keepScreenshot(window.get(), QStringLiteral("startup-error"), QStringLiteral("keychain")).isEmpty());
    }

    // Still locked: the retry ends on the same page, ready to try again.
    QQuickItem* retry = item("startupRetryButton");
    ASSERT_NE(retry, nullptr);
    // The click goes to the middle of the button, mapped from the item's own coordinates to the
    // scene's, which are what the window's mouse events use.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return !retry->property("loading").toBool(); }));
    EXPECT_NE(item("startupErrorPage"), nullptr);

    keychain->locked = false;
    // Uses the same button pointer again, which holds only as long as a failed retry leaves the
    // page standing instead of building it anew.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
    const auto navigation = [] { return ServiceLocator::instance().get<NavigationService>(); };
    // The registration is tested first, and && keeps the navigation service from being asked for
    // until that has come true.
    ASSERT_TRUE(waitUntil([&] { return ServiceLocator::instance().isRegistered<AnalyticsService>() && navigation()->topRoute() == QStringLiteral("app-gate"); }));
    EXPECT_EQ(item("startupErrorPage"), nullptr);
    // A route name on top does not prove that the page's items exist yet, so the page is polled
    // for separately.
    EXPECT_TRUE(waitUntil([&] { return item("appGatePage") != nullptr; }));
}

TEST_F(AppProcessScreenTest, WhileTheKeychainKeepsStartUpWaitingTheSplashShowsAndThenSaysWhy)
{
    auto prompting = std::make_shared<PromptingKeychain>();
    // Here the program's own store is used and only the backend beneath it is replaced, so the
    // wait passes through the real keychain code. LockableKeychain would replace the store as a
    // whole.
    start(std::make_shared<QtKeychainSecureStore>(prompting));
    // At once: the splash, not a black window, and no word yet. Its banner
    // comes with the frames after the first.
    ASSERT_NE(item("startupSplashPage"), nullptr);
    QQuickItem* banner = item("splashBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(waitUntil([&] { return banner->property("status").toInt() == kImageReady; }))
        << "source: " << banner->property("source").toString().toStdString();
    QQuickItem* hint = item("keychainWaitText");
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isVisible());
    // With a call known to be pending, the hidden hint below means that the wait is still short,
    // not that nothing has been asked yet.
    EXPECT_TRUE(waitUntil([&] { return KeychainActivity::instance().waitingCalls() > 0; })) << "start-up asks the keychain";
    // qWait keeps handling events, so a hint due within half a second would have appeared by the
    // next check.
    QTest::qWait(500);
    EXPECT_FALSE(hint->isVisible()) << "a short wait is worth no word";
    // After a moment, the line that says what the program waits for.
    ASSERT_TRUE(waitUntil([&] { return hint->isVisible(); }, 5s));
    EXPECT_EQ(hint->property("text").toString(), QStringLiteral("Waiting for the system keychain…"));
    // The splash does not count as a first screen: it has been up all this time without being
    // reported.
    EXPECT_TRUE(firstScreens.isEmpty());
    if (testing::screenshotsWanted()) {
        QTest::qWait(300);
        EXPECT_FALSE(testing::keepScreenshot(window.get(), QStringLiteral("startup"), QStringLiteral("waiting-for-keychain")).isEmpty());
    }

    // The user has answered the system's prompt: start-up goes on.
    prompting->letThrough();
    ASSERT_TRUE(waitUntil([&] { return !firstScreens.isEmpty(); }, 20s));
    EXPECT_EQ(item("startupSplashPage"), nullptr);
    // Only the error page is ruled out, not a given route named: this run's keychain began empty,
    // without the answer that SetUp kept in the other one.
    EXPECT_NE(firstScreens.first(), kStartupErrorScreen);
}

TEST_F(AppProcessScreenTest, StartUpAsksTheKeychainBeforeTheSplashIsBuilt)
{
    // The keychain answers while the splash is made and drawn, not after.
    std::optional<QUrl> shownWhenAsked;
    // Notes the view's source at the first keychain call; an empty address means that no page had
    // been loaded. The optional tells "never asked" apart from "asked while the source was empty".
    keychain->firstAsked = [&] { shownWhenAsked = window->source(); };
    start();
    // The test has not waited since start(), so a value here means that the keychain was asked
    // before start() returned.
    ASSERT_TRUE(shownWhenAsked.has_value()) << "start-up asks the keychain at once";
    EXPECT_TRUE(shownWhenAsked->isEmpty()) << shownWhenAsked->toString().toStdString();
    EXPECT_NE(item("startupSplashPage"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !firstScreens.isEmpty(); }, 20s));
    EXPECT_EQ(firstScreens, QStringList{QStringLiteral("app-gate")});
}

TEST_F(AppProcessScreenTest, StartedAppAnswersTheWatchdogAndShutsDownItsServicesAndThreads)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return firstScreens == QStringList{QStringLiteral("app-gate")}; }));
    std::optional<MethodResult> pong;
    QObject host;
    messenger->send(kHangWatchdogChannel, MethodCall{kHangWatchdogPing, {}}, &host, [&](const MethodResult& r) { pong = r; });
    ASSERT_TRUE(waitUntil([&] { return pong.has_value(); }));
    EXPECT_EQ(pong->value(), QVariant(true));

    // In the program's order: the screens end while the window is there,
    // and their pages with them, then the window goes, then the app.
    const QPointer<PageLifecycleHost> page = ServiceLocator::instance().get<NavigationService>()->topPage();
    // A QPointer does not keep the page alive and turns null when the page is destroyed. It must
    // be set now, or the null after endScreens() would prove nothing.
    ASSERT_FALSE(page.isNull());
    app->endScreens();
    EXPECT_TRUE(page.isNull()) << "the page goes while its scene is there";
    EXPECT_EQ(window->rootObject(), nullptr);
    window.reset();
    app.reset();
    EXPECT_FALSE(ServiceLocator::instance().isRegistered<NavigationService>()) << "the services are gone";
    // The watchdog's answer went with the app.
    pong.reset();
    // The messenger belongs to the fixture and outlives the app, so the ping can still be sent.
    // With the app's handler gone, it is answered as not implemented instead of staying
    // unanswered.
    messenger->send(kHangWatchdogChannel, MethodCall{kHangWatchdogPing, {}}, &host, [&](const MethodResult& r) { pong = r; });
    ASSERT_TRUE(waitUntil([&] { return pong.has_value(); }));
    EXPECT_EQ(pong->kind(), MethodResult::Kind::notImplemented);
    // Looks at the threads of the running process, so a player thread that outlived the app would
    // show up by its name.
    for (const QString& name : testing::threadNamesOfThisProcess()) EXPECT_FALSE(name.startsWith(QStringLiteral("mpv"))) << name.toStdString();
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0) << "no worker is left running";
}

TEST_F(AppProcessScreenTest, ARequestStillWaitingAtTheEndEndsBeforeTheServicesGo)
{
    testing::ScriptedHttpServer silent;
    ASSERT_TRUE(silent.listen());
    testing::ScriptedResponse never;
    never.neverRespond = true;
    silent.on("/never", never);
    start();
    ASSERT_TRUE(waitUntil([&] { return !firstScreens.isEmpty(); }));

    QString failure;
    bool servicesThere = false;
    bool ended = false;
    // The closure needs a name that lives until the coroutine ends: the captured references are
    // kept in the closure, not in the coroutine's frame, so calling a temporary lambda would leave
    // them dangling at the first suspension.
    auto waiting = [&]() -> QCoro::Task<> {
        HttpClient http;
        HttpRequest request;
        request.url = QUrl(silent.baseUrl() + QStringLiteral("/never"));
        try {
            auto sending = http.send(request);
            co_await sending;
        } catch (const HttpError& error) {
            // Only an HttpError is caught. Any other exception would skip the lines below and
            // leave ended false, so the test would fail.
            failure = error.text();
        }
        // Read when the coroutine resumes, which records whether the request ended before or after
        // the services were taken down.
        servicesThere = ServiceLocator::instance().isRegistered<NavigationService>();
        ended = true;
    };
    startDetached(waiting());
    // Makes sure that the request has reached the server, so that shutdown meets one truly under
    // way and not one still unsent.
    ASSERT_TRUE(waitUntil([&] { return silent.requestCount("/never") == 1; }));

    // No event loop runs after this, as at the end of the program.
    app->endScreens();
    window.reset();
    app.reset();
    // Checked without waiting, so the coroutine must have been resumed and finished by the three
    // shutdown steps themselves.
    EXPECT_TRUE(ended) << "a frame still waiting at the end would wait for good";
    EXPECT_TRUE(servicesThere) << "it ends while the services are there";
    EXPECT_FALSE(failure.isEmpty()) << "it ends as a failed request";
}

} // namespace
} // namespace tavelin

#include "app_process_screen_test.moc"
