/*
 * Checks how package information becomes the process-wide app version, build and version label.
 * Each test hands a source to readPackageInfo, runs that task to completion with runTask, then
 * reads the results back through the global getters. The fixture restores the version and build
 * afterwards because they outlive a test.
 */
#include "app/core/errors.h"
#include "app/kit/config/app_build_info.h"
#include "platform/system/package_info.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QVariant>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;

class FixedPackageInfo final : public PackageInfoSource {
public:
    explicit FixedPackageInfo(std::optional<PackageInfo> info) : info_(std::move(info)) {}
    // Because of the co_return this is a coroutine, so the throw is stored in the task and
    // surfaces where it is awaited, not at the call to read().
    QCoro::Task<PackageInfo> read() override
    {
        if (!info_) throw AppError(QStringLiteral("no bundle information"));
        co_return *info_;
    }

private:
    std::optional<PackageInfo> info_;
};

class PackageInfoTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        setAppVersion(savedVersion);
        setAppBuild(savedBuild);
    }
    // Captured while the fixture is constructed, before the test body can change the globals.
    const QString savedVersion = appVersion();
    const std::optional<int> savedBuild = appBuild();
};

TEST_F(PackageInfoTest, TheVersionAndANumericBuildReplaceTheDefaults)
{
    const struct {
        const char* name;
        std::optional<PackageInfo> info;
        QString version;
        std::optional<int> build;
    } cases[] = {
        {"both given", PackageInfo{QStringLiteral("2.3.1"), QStringLiteral("231")}, QStringLiteral("2.3.1"), 231},
        {"an empty version keeps the version", PackageInfo{QString(), QStringLiteral("12")}, QStringLiteral("0.1.0"), 12},
        {"a build that is no decimal integer is absent", PackageInfo{QStringLiteral("2.0"), QStringLiteral("12a")}, QStringLiteral("2.0"), std::nullopt},
        {"hexadecimal is no build", PackageInfo{QStringLiteral("2.0"), QStringLiteral("0x1f")}, QStringLiteral("2.0"), std::nullopt},
        {"no build", PackageInfo{QStringLiteral("2.0"), QString()}, QStringLiteral("2.0"), std::nullopt},
        {"a failed read keeps both", std::nullopt, QStringLiteral("0.1.0"), 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Known values are set before each case, so a result of 7 means the build was kept, while
        // nullopt means it was cleared.
        setAppVersion(QStringLiteral("0.1.0"));
        setAppBuild(7);
        FixedPackageInfo source(c.info);
        runTask(readPackageInfo(source));
        EXPECT_EQ(appVersion(), c.version);
        EXPECT_EQ(appBuild(), c.build);
    }
}

TEST_F(PackageInfoTest, TheVersionLabelNamesTheBuildOnlyWhenItIsANumber)
{
    // The order matters: after "15" sets build 15, "15b" must clear it again, or the label would
    // still show (15).
    for (const auto& [build, label] : {std::pair{"15", "2.0.1 (15)"}, std::pair{"15b", "2.0.1"}, std::pair{"", "2.0.1"}}) {
        FixedPackageInfo source(PackageInfo{QStringLiteral("2.0.1"), QString::fromLatin1(build)});
        runTask(readPackageInfo(source));
        EXPECT_EQ(appVersionLabel(), QString::fromLatin1(label)) << build;
    }
}

TEST_F(PackageInfoTest, TheApplicationObjectTellsWhatTheHostGaveIt)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("4.5.6"));
    qApp->setProperty(ApplicationPackageInfo::kBuildNumberProperty, QStringLiteral("456"));
    ApplicationPackageInfo source;
    runTask(readPackageInfo(source));
    EXPECT_EQ(appVersion(), QStringLiteral("4.5.6"));
    EXPECT_EQ(appBuild(), 456);
    // TearDown restores only version and build, so the application object is reset here; an
    // invalid QVariant removes a dynamic property.
    QCoreApplication::setApplicationVersion(QString());
    qApp->setProperty(ApplicationPackageInfo::kBuildNumberProperty, QVariant());
}

} // namespace
} // namespace tavelin
