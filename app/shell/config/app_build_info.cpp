#include "app/shell/config/app_build_info.h"

#include "app/core/flavor_config.h"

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
