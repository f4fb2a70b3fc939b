#include "platform/backend/backend_config.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

QProcessEnvironment environmentWith(std::initializer_list<std::pair<const char*, const char*>> values)
{
    QProcessEnvironment environment;
    for (const auto& [name, value] : values) environment.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    return environment;
}

class BackendConfigTest : public ::testing::Test {
protected:
    QString settingsFile(const QByteArray& contents)
    {
        const QString path = folder.filePath(QStringLiteral("service.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        return path;
    }
    QTemporaryDir folder;
};

TEST_F(BackendConfigTest, TheEnvironmentComesFirstThenTheSettingsFileThenTheBuild)
{
    const QString file = settingsFile("[service]\nurl=https://file.example/\npublic_key=file-key\n");

    const BackendConfig fromEnvironment = BackendConfig::fromRunSettings(
        environmentWith({{"TAVELIN_BACKEND_URL", "https://env.example//"}, {"TAVELIN_BACKEND_PUBLIC_KEY", " env-key "}}), file);
    EXPECT_EQ(fromEnvironment.baseUrl, QStringLiteral("https://env.example"));
    EXPECT_EQ(fromEnvironment.publicKey, QStringLiteral("env-key"));

    // The key never comes from a place other than the address.
    const BackendConfig fromFile = BackendConfig::fromRunSettings(environmentWith({{"TAVELIN_BACKEND_PUBLIC_KEY", "stray"}}), file);
    EXPECT_EQ(fromFile.baseUrl, QStringLiteral("https://file.example"));
    EXPECT_EQ(fromFile.publicKey, QStringLiteral("file-key"));
    EXPECT_EQ(fromFile.origin, file);

    const BackendConfig fromBuild = BackendConfig::fromRunSettings({}, folder.filePath(QStringLiteral("absent.ini")));
    EXPECT_EQ(fromBuild.baseUrl, BackendConfig::fromBuildSettings().baseUrl);
}

TEST_F(BackendConfigTest, AnAddressTokensCannotSafelyGoToIsRefusedWithWhereItCameFrom)
{
    const struct {
        const char* url;
        const char* key;
        bool accepted;
    } cases[] = {
        {"https://service.example", "k", true},
        {"http://127.0.0.1:54321", "k", true},
        {"http://localhost:8080", "k", true},
        {"http://[::1]:8080", "k", true},
        {"http://service.example", "k", false},
        {"ftp://service.example", "k", false},
        {"service.example", "k", false},
        {"https://", "k", false},
        {"https://user:secret@service.example", "k", false},
        {"https://service.example/?x=1", "k", false},
        {"https://service.example", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto environment = environmentWith({{"TAVELIN_BACKEND_URL", c.url}, {"TAVELIN_BACKEND_PUBLIC_KEY", c.key}});
        if (c.accepted) {
            EXPECT_NO_THROW(BackendConfig::fromRunSettings(environment, {}));
            continue;
        }
        try {
            BackendConfig::fromRunSettings(environment, {});
            ADD_FAILURE() << "accepted";
        } catch (const BackendSettingsError& error) {
            EXPECT_TRUE(error.text().contains(QStringLiteral("TAVELIN_BACKEND_URL"))) << error.text().toStdString();
            EXPECT_FALSE(error.text().contains(QStringLiteral("secret"))) << "no password in the message";
        }
    }
}

} // namespace
} // namespace tavelin
