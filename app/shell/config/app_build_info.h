#pragma once

#include <QString>

#include <optional>

namespace tavelin {

// The running build's version text and build number. Start-up reads them
// from the package once; until then they keep the built-in defaults (the
// project's version, no build number).
QString appVersion();
std::optional<int> appBuild();
void setAppVersion(const QString& version);
void setAppBuild(std::optional<int> build);

// The version as screens show it: "1.4.0", or "1.4.0 (140)" when the build
// number is known.
QString appVersionLabel();

// The platform's key in the service's runtime configuration and in crash
// reports. Like every flavour read, it fails before FlavorConfig::initialize().
QString platformKey();

} // namespace tavelin
