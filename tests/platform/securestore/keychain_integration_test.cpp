#include "app/storage/secure_box_manager.h"
#include "platform/securestore/qt_keychain_secure_store.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;

// The test runs itself a second time inside a private session bus with an
// unlocked gnome-keyring whose files live in a temporary home, so it never
// touches the user's keychain and works where no session bus exists at all.
constexpr char kInsideSession[] = "TAVELIN_KEYCHAIN_TEST_SESSION";

void exerciseRealKeychain()
{
    QtKeychainSecureStore store;
    const QString item = QStringLiteral("integration_probe");
    EXPECT_EQ(runTask(store.read(item)), std::nullopt);
    runTask(store.write(item, QStringLiteral("first")));
    runTask(store.write(item, QStringLiteral("second")));
    EXPECT_EQ(runTask(store.read(item)), std::optional<QString>(QStringLiteral("second")));
    runTask(store.remove(item));
    EXPECT_EQ(runTask(store.read(item)), std::nullopt);
    EXPECT_NO_THROW(runTask(store.remove(item)));

    // The box key made in one run is the key of the next.
    QTemporaryDir folder;
    const auto boxesOf = [&] { return std::make_shared<BoxStore>(folder.path()); };
    const AppLogger logger;
    SecureBoxManager firstRun(std::make_shared<QtKeychainSecureStore>(), boxesOf());
    const auto created = runTask(firstRun.encryptionKey(logger));
    ASSERT_TRUE(created.isSuccess());
    auto opened = runTask(firstRun.openEncryptedBox(QStringLiteral("Probe"), logger));
    ASSERT_TRUE(opened.isSuccess());
    (*opened.value())->put(QStringLiteral("k"), QStringLiteral("v"));
    firstRun.boxStore().closeAll();

    SecureBoxManager secondRun(std::make_shared<QtKeychainSecureStore>(), boxesOf());
    const auto read = runTask(secondRun.encryptionKey(logger));
    ASSERT_TRUE(read.isSuccess());
    EXPECT_EQ(*read.value(), *created.value());
    auto reopened = runTask(secondRun.openEncryptedBox(QStringLiteral("Probe"), logger));
    ASSERT_TRUE(reopened.isSuccess());
    EXPECT_EQ((*reopened.value())->get(QStringLiteral("k")), BoxValue(QStringLiteral("v")));
    secondRun.boxStore().closeAll();
}

TEST(KeychainIntegrationTest, RealKeychainKeepsItemsAndTheBoxKey)
{
    if (qEnvironmentVariableIsSet(kInsideSession)) {
        exerciseRealKeychain();
        return;
    }
    const QString dbusRunSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (dbusRunSession.isEmpty() || keyring.isEmpty()) {
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed (scripts/deps installs them)";
    }

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString runtime = home.path() + QStringLiteral("/run");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromLatin1(kInsideSession), QStringLiteral("1"));

    QProcess session;
    session.setProcessEnvironment(environment);
    session.setProcessChannelMode(QProcess::MergedChannels);
    session.start(dbusRunSession,
        {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("printf test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "
                           "exec \"$0\" --gtest_filter=KeychainIntegrationTest.*"),
            QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(session.waitForStarted());
    // A bound on a hung session, not a time-out the test relies on.
    const bool finished = session.waitForFinished(120000);
    if (!finished) session.kill();
    const QString output = QString::fromLocal8Bit(session.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(session.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace
} // namespace tavelin
