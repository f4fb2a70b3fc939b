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

// The test runs itself inside a private session bus with an unlocked
// gnome-keyring whose files live in a temporary home, so it never touches the
// user's keychain and works where no session bus exists at all. It runs there
// twice: first with the keychain open and then locked, then once more after
// a fresh daemon has unlocked the same keyring files (the first process's
// connection to the keychain service would not survive the daemon's change).
constexpr char kInsideSession[] = "TAVELIN_KEYCHAIN_TEST_SESSION";
constexpr char kAfterUnlock[] = "after-unlock";

QString boxFolder() { return QDir::homePath() + QStringLiteral("/boxes"); }
QString savedKeyFile() { return QDir::homePath() + QStringLiteral("/box-key.txt"); }

void exerciseOpenThenLockedKeychain()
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
    const auto boxesOf = [] { return std::make_shared<BoxStore>(boxFolder()); };
    const AppLogger logger;
    SecureBoxManager firstRun(std::make_shared<QtKeychainSecureStore>(), boxesOf());
    const auto created = runTask(firstRun.encryptionKey(logger));
    ASSERT_TRUE(created.isSuccess());
    auto opened = runTask(firstRun.openEncryptedBox(QStringLiteral("Probe"), logger));
    ASSERT_TRUE(opened.isSuccess());
    runTask((*opened.value())->put(QStringLiteral("k"), QStringLiteral("v")));
    runTask(firstRun.boxStore().closeAll());

    SecureBoxManager secondRun(std::make_shared<QtKeychainSecureStore>(), boxesOf());
    const auto read = runTask(secondRun.encryptionKey(logger));
    ASSERT_TRUE(read.isSuccess());
    EXPECT_EQ(*read.value(), *created.value());
    auto reopened = runTask(secondRun.openEncryptedBox(QStringLiteral("Probe"), logger));
    ASSERT_TRUE(reopened.isSuccess());
    EXPECT_EQ((*reopened.value())->get(QStringLiteral("k")), BoxValue(QStringLiteral("v")));
    runTask(secondRun.boxStore().closeAll());

    QFile saved(savedKeyFile());
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.write(created.value()->toBase64());
    saved.close();

    // A locked collection answers "not found" for the key it holds; the
    // store must call that unavailable, and nothing may take the key's place.
    ASSERT_EQ(QProcess::execute(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.secrets"),
                      QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                      QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")}),
        0);
    EXPECT_THROW(runTask(store.read(SecureBoxManager::kKeyItemName)), SecureStoreUnavailableError);
    SecureBoxManager lockedRun(std::make_shared<QtKeychainSecureStore>(), boxesOf());
    const auto locked = runTask(lockedRun.encryptionKey(logger));
    ASSERT_FALSE(locked.isSuccess());
    EXPECT_EQ(locked.failure()->reason(), SecureStorageFailureReason::unavailable);
}

void exerciseUnlockedAgain()
{
    QFile saved(savedKeyFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray expected = QByteArray::fromBase64(saved.readAll());
    const AppLogger logger;
    SecureBoxManager run(std::make_shared<QtKeychainSecureStore>(), std::make_shared<BoxStore>(boxFolder()));
    const auto key = runTask(run.encryptionKey(logger));
    ASSERT_TRUE(key.isSuccess());
    EXPECT_EQ(*key.value(), expected);
    auto opened = runTask(run.openEncryptedBox(QStringLiteral("Probe"), logger));
    ASSERT_TRUE(opened.isSuccess());
    EXPECT_EQ((*opened.value())->get(QStringLiteral("k")), BoxValue(QStringLiteral("v")));
    runTask(run.boxStore().closeAll());
}

TEST(KeychainIntegrationTest, RealKeychainKeepsItemsAndTheBoxKey)
{
    if (qEnvironmentVariableIsSet(kInsideSession)) {
        if (qEnvironmentVariable(kInsideSession) == QLatin1String(kAfterUnlock)) {
            exerciseUnlockedAgain();
        } else {
            exerciseOpenThenLockedKeychain();
        }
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
                           "\"$0\" --gtest_filter=KeychainIntegrationTest.* && "
                           "{ printf test-password | gnome-keyring-daemon --unlock --replace --components=secrets >/dev/null 2>&1; sleep 1; } && "
                           "TAVELIN_KEYCHAIN_TEST_SESSION=after-unlock exec \"$0\" --gtest_filter=KeychainIntegrationTest.*"),
            QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(session.waitForStarted());
    // A bound on a hung session, not a time-out the test relies on.
    const bool finished = session.waitForFinished(120000);
    if (!finished) session.kill();
    const QString output = QString::fromLocal8Bit(session.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(session.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("[  PASSED  ] 1 test")), 2) << output.toStdString();
}

} // namespace
} // namespace tavelin
