#include "app/composition/app_routes.h"
#include "tests/host/desktop_session.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/run_task.h"
#include "tests/support/screenshots.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// One run of the real program on the test's desktop, talking to the
// service stand-in.
class ProgramRun {
public:
    ProgramRun(testing::DesktopSession& desktop, const testing::BackendStandin& standin) : desktop_(desktop)
    {
        QProcessEnvironment environment = desktop.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("TAVELIN_BACKEND_URL"), standin.baseUrl());
        environment.insert(QStringLiteral("TAVELIN_BACKEND_PUBLIC_KEY"), standin.publicKey());
#ifdef TAVELIN_KEEP_LIBRARIES_LOADED
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TAVELIN_KEEP_LIBRARIES_LOADED));
        // The sanitizer's runtime then is not the first library loaded.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("verify_asan_link_order=0"));
#endif
        process_.setProcessEnvironment(environment);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            output_ += QString::fromUtf8(process_.readAllStandardOutput());
            if (!lineSeenAfterMs_ && firstScreen()) lineSeenAfterMs_ = sinceLaunch_.elapsed();
        });
        QObject::connect(&process_, &QProcess::readyReadStandardError, [this] { errors_ += QString::fromUtf8(process_.readAllStandardError()); });
        sinceLaunch_.start();
        process_.start(QStringLiteral(TAVELIN_PROGRAM), {});
        started_ = process_.waitForStarted(10000);
    }
    ~ProgramRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool started() const { return started_; }
    qint64 pid() const { return process_.processId(); }
    // The first screen the program reports, and how long after its start.
    std::optional<QPair<QString, int>> firstScreen() const
    {
        static const QRegularExpression line(QStringLiteral("first screen \"([^\"]+)\" drawn (\\d+) ms after start"));
        const QRegularExpressionMatch match = line.match(output_);
        if (!match.hasMatch()) return std::nullopt;
        return QPair<QString, int>(match.captured(1), match.captured(2).toInt());
    }
    // From the launch of the process, loading its libraries included.
    std::optional<qint64> firstScreenSeenAfterMs() const { return lineSeenAfterMs_; }
    std::optional<quint32> window() { return desktop_.windowOf(pid()); }
    bool finished() const { return process_.state() == QProcess::NotRunning; }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
    int exitCode() const { return process_.exitCode(); }
    QString log() const { return output_ + errors_; }

    // Closes the window as a window manager would and waits for the end.
    bool close()
    {
        const std::optional<quint32> shown = window();
        if (!shown) return false;
        desktop_.requestClose(*shown);
        return waitUntil([this] { return finished(); }, 15s);
    }
    // Sends the signal a session's logout or Ctrl+C sends and waits for the end.
    bool endBySignal(int number)
    {
        ::kill(static_cast<pid_t>(pid()), number);
        return waitUntil([this] { return finished(); }, 15s);
    }

private:
    testing::DesktopSession& desktop_;
    QProcess process_;
    QString output_;
    QString errors_;
    QElapsedTimer sinceLaunch_;
    std::optional<qint64> lineSeenAfterMs_;
    bool started_ = false;
};

class TavelinProgramScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::becomeChildSubreaper(); }

    void SetUp() override { ASSERT_TRUE(testing::startTavelinService(standin)); }

    // The desktop's own processes aside, nothing the program started is
    // still there (an orphan comes to the test, the subreaper).
    static void expectNothingLeftBehind(const testing::DesktopSession& desktop)
    {
        std::vector<qint64> left = testing::childProcessesOfThisProcess();
        for (qint64 own : desktop.ownProcesses()) left.erase(std::remove(left.begin(), left.end(), own), left.end());
        EXPECT_TRUE(left.empty()) << left.size() << " process(es) left, the first " << (left.empty() ? 0 : left.front());
    }

    static void keepPicture(testing::DesktopSession& desktop, ProgramRun& run, const char* page, const char* state)
    {
        if (!testing::screenshotsWanted()) return;
        // The splash fades within 620 ms of the first frame.
        QTest::qWait(900);
        const std::optional<quint32> window = run.window();
        ASSERT_TRUE(window.has_value());
        EXPECT_FALSE(testing::keepScreenshot(desktop.grab(*window), QString::fromLatin1(page), QString::fromLatin1(state)).isEmpty());
    }

    static void closeAndExpectACleanEnd(testing::DesktopSession& desktop, ProgramRun& run)
    {
        ASSERT_TRUE(run.close()) << run.log().toStdString();
        expectACleanEnd(desktop, run);
    }
    static void expectACleanEnd(testing::DesktopSession& desktop, ProgramRun& run)
    {
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << run.log().toStdString();
        EXPECT_EQ(run.exitCode(), 0) << run.log().toStdString();
        expectNothingLeftBehind(desktop);
    }

    // A fresh start on a desktop of its own: the first screen, its picture,
    // then the close.
    void expectFirstScreenThenACleanEnd(bool withKeyring, const QString& screen, const char* state)
    {
        testing::DesktopSession desktop(withKeyring);
        ASSERT_TRUE(desktop.problem().isEmpty()) << desktop.problem().toStdString();
        ProgramRun run(desktop, standin);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(waitUntil([&] { return run.firstScreen().has_value(); }, 30s)) << run.log().toStdString();
        EXPECT_EQ(run.firstScreen()->first, screen);
        keepPicture(desktop, run, "tavelin", state);
        closeAndExpectACleanEnd(desktop, run);
    }

    testing::BackendStandin standin;
};

TEST_F(TavelinProgramScreenTest, OpensSizedOnItsScreenShowsTheGateTheServiceAskedForAndEndsCleanlyWhenClosed)
{
    testing::DesktopSession desktop(true);
    ASSERT_TRUE(desktop.problem().isEmpty()) << desktop.problem().toStdString();
    standin.putRow(QStringLiteral("app_config"),
        json::object{{"key", "maintenance"}, {"value", json::object{{"title", json::object{{"en", "Scheduled maintenance"}}}, {"body", json::object{{"en", "We are back at 18:00."}}}}}});

    // A first run learns the configuration and keeps it for the next one.
    {
        ProgramRun first(desktop, standin);
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(waitUntil([&] { return first.window().has_value(); }, 20s)) << first.log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !standin.calls(QStringLiteral("get_app_runtime_config")).isEmpty(); }, 20s)) << first.log().toStdString();
        QTest::qWait(1500);
        closeAndExpectACleanEnd(desktop, first);
    }

    // The next start decides on the kept configuration: the gate first.
    ProgramRun run(desktop, standin);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(waitUntil([&] { return run.firstScreen().has_value(); }, 20s)) << run.log().toStdString();
    EXPECT_EQ(run.firstScreen()->first, QStringLiteral("app-gate"));
    std::cout << "cold start to the first frame of \"app-gate\": " << run.firstScreen()->second << " ms after main, "
              << run.firstScreenSeenAfterMs().value_or(-1) << " ms after the launch" << std::endl;
    // 1280 x 820 on a 1920 x 1080 screen, in its middle.
    const QImage picture = desktop.grab(*run.window());
    EXPECT_EQ(picture.size(), QSize(1280, 820));
    keepPicture(desktop, run, "tavelin", "app-gate");
    closeAndExpectACleanEnd(desktop, run);
}

TEST_F(TavelinProgramScreenTest, ASignedOutUserStartsOnSignIn)
{
    expectFirstScreenThenACleanEnd(true, QStringLiteral("login"), "signed-out");
}

TEST_F(TavelinProgramScreenTest, WithoutAKeychainItShowsTheStartUpErrorAndStillEndsCleanly)
{
    expectFirstScreenThenACleanEnd(false, QStringLiteral("startup-error"), "no-keychain");
}

TEST_F(TavelinProgramScreenTest, SigtermAndSigintEndTheRunAsClosingTheWindowDoes)
{
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number == SIGTERM ? "SIGTERM" : "SIGINT");
        testing::DesktopSession desktop(true);
        ASSERT_TRUE(desktop.problem().isEmpty()) << desktop.problem().toStdString();
        ProgramRun run(desktop, standin);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(waitUntil([&] { return run.firstScreen().has_value(); }, 30s)) << run.log().toStdString();
        ASSERT_TRUE(run.endBySignal(number)) << run.log().toStdString();
        // Not killed where it stood: the window closed, the services and
        // their stores ended in order, and the run reports success.
        expectACleanEnd(desktop, run);
    }
}

// With a window manager, the frame it draws (title bar and borders) is part
// of the 1280 x 820 placed in the middle of the screen.
TEST_F(TavelinProgramScreenTest, TheFrameTheWindowManagerDrawsIsWhatIsPlacedAndSized)
{
    testing::DesktopSession desktop(true, true);
    ASSERT_TRUE(desktop.problem().isEmpty()) << desktop.problem().toStdString();
    ProgramRun run(desktop, standin);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(waitUntil([&] { return run.firstScreen().has_value(); }, 30s)) << run.log().toStdString();
    const quint32 window = *run.window();
    const QRect expected(320, 130, 1280, 820);
    EXPECT_TRUE(waitUntil([&] { return desktop.frameOf(window) == expected; }, 5s))
        << "the frame is " << desktop.frameOf(window).width() << " x " << desktop.frameOf(window).height() << " at (" << desktop.frameOf(window).x() << ", "
        << desktop.frameOf(window).y() << ")";
    const QImage content = desktop.grab(window);
    EXPECT_LT(content.height(), 820) << "the title bar is inside the frame";
    if (testing::screenshotsWanted()) {
        QTest::qWait(900);
        EXPECT_FALSE(testing::keepScreenshot(desktop.grabScreen(QRect(0, 0, 1920, 1080)), QStringLiteral("tavelin"), QStringLiteral("framed-on-screen")).isEmpty());
    }
    closeAndExpectACleanEnd(desktop, run);
}

} // namespace
} // namespace tavelin
