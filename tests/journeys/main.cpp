// The journeys run the program as a user's desktop session would: with a
// session bus and an unlocked keyring, where the program keeps its keys. So
// this program first runs each selected journey again inside a session bus
// of its own (dbus-run-session) with gnome-keyring unlocked there, whose
// files live in a temporary home: every journey gets an empty keychain, and
// the user's keychain is never touched.
#include "app/core/running_requests.h"
#include "host/tavelin_program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kInsideSession[] = "TAVELIN_JOURNEY_SESSION";

bool listingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    }
    return false;
}

// The journeys the arguments select, as "Suite.Test".
QStringList selectedJourneys(const QString& self, const QStringList& arguments)
{
    QProcess list;
    list.start(self, arguments + QStringList{QStringLiteral("--gtest_list_tests")});
    list.waitForFinished(60000);
    QStringList names;
    QString suite;
    for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split(u'\n')) {
        if (line.trimmed().isEmpty()) continue;
        if (!line.startsWith(u' ')) {
            suite = line.trimmed();
        } else {
            names.append(suite + line.trimmed().section(u' ', 0, 0));
        }
    }
    return names;
}

int runInsideSession(const QString& self, const QString& journey, const QStringList& arguments)
{
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "journeys: no temporary home\n");
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    QDir(home.path()).mkdir(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QString::fromLatin1(kInsideSession), QStringLiteral("1"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QProcess session;
    session.setProcessEnvironment(environment);
    session.setProcessChannelMode(QProcess::ForwardedChannels);
    session.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList command{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("printf journey | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec \"$0\" \"$@\""), self};
    command += arguments;
    command += QStringLiteral("--gtest_filter=") + journey;
    session.start(QStringLiteral("dbus-run-session"), command);
    if (!session.waitForStarted(10000)) {
        std::fprintf(stderr, "journeys: dbus-run-session did not start (scripts/deps installs it)\n");
        return 1;
    }
    session.waitForFinished(-1);
    return session.exitStatus() == QProcess::NormalExit ? session.exitCode() : 1;
}

// Every selected journey in a session of its own; the first failure's status.
int runEachInsideASession(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QStringList journeys = selectedJourneys(self, arguments);
    arguments.erase(std::remove_if(arguments.begin(), arguments.end(), [](const QString& a) { return a.startsWith(QStringLiteral("--gtest_filter=")); }),
        arguments.end());
    int status = 0;
    for (const QString& journey : journeys) {
        const int result = runInsideSession(self, journey, arguments);
        if (status == 0) status = result;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (!listingOnly(argc, argv) && !qEnvironmentVariableIsSet(kInsideSession)) return runEachInsideASession(argc, argv);

    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // As the program itself: the player draws through OpenGL.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication application(argc, argv);
    tavelin::nameTavelinApplication(application, QStringLiteral(TAVELIN_VERSION), QStringLiteral(TAVELIN_BUILD_NUMBER));
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tavelin::endNetworkOfThisThread();
    return status;
}
