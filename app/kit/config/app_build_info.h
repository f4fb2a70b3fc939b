#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tavelin {

class PackageInfoSource;

// The running build's version text and build number. Start-up reads them
// from the package once; until then they keep the built-in defaults (the
// project's version, no build number).
QString appVersion();
std::optional<int> appBuild();
void setAppVersion(const QString& version);
void setAppBuild(std::optional<int> build);

// Takes the version and build number from the package once at start-up. A
// failed read keeps both as they are; an empty version keeps the version; a
// build number that is not a decimal integer leaves the build absent.
QCoro::Task<> readPackageInfo(PackageInfoSource& source);

// The version as screens show it: "1.4.0", or "1.4.0 (140)" when the build
// number is known.
QString appVersionLabel();

// The platform's key in the service's runtime configuration and in crash
// reports. Like every flavour read, it fails before FlavorConfig::initialize().
QString platformKey();

} // namespace tavelin
