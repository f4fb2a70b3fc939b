#include "app/kit/config/app_build_info.h"

#include "app/core/app_logger.h"
#include "app/core/errors.h"
#include "app/core/flavor_config.h"
#include "platform/system/package_info.h"

#include <QRegularExpression>

namespace tavelin {
namespace {

#ifndef TAVELIN_APP_VERSION
#define TAVELIN_APP_VERSION "0.0.0"
#endif

QString& versionSlot()
{
    static QString version = QStringLiteral(TAVELIN_APP_VERSION);
    return version;
}

std::optional<int>& buildSlot()
{
    static std::optional<int> build;
    return build;
}

} // namespace

QString appVersion() { return versionSlot(); }
std::optional<int> appBuild() { return buildSlot(); }
void setAppVersion(const QString& version) { versionSlot() = version; }
void setAppBuild(std::optional<int> build) { buildSlot() = build; }

QCoro::Task<> readPackageInfo(PackageInfoSource& source)
{
    PackageInfo info;
    try {
        info = co_await source.read();
    } catch (const std::exception& error) {
        AppLogger().logError(QStringLiteral("Package information could not be read: ") + describeException(error), QStringLiteral("readPackageInfo"));
        co_return;
    }
    if (!info.version.isEmpty()) setAppVersion(info.version);
    // Decimal digits only, with an optional sign: "12a", " 12" and "0x1f" are no build number.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const int build = decimal.match(info.buildNumber).hasMatch() ? info.buildNumber.toInt(&ok) : 0;
    setAppBuild(ok ? std::optional<int>(build) : std::nullopt);
}

QString appVersionLabel()
{
    const auto build = appBuild();
    return build ? appVersion() + QStringLiteral(" (") + QString::number(*build) + u')' : appVersion();
}

QString platformKey()
{
    // The service keeps one release row per platform key; the desktop build
    // shares the row of its first platform.
    (void)FlavorConfig::instance();
    return QStringLiteral("macos");
}

} // namespace tavelin
