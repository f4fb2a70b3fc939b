#pragma once

#include "tests/support/backend_standin/backend_standin.h"

namespace tavelin::testing {

// The procedure get_app_runtime_config over the tables "app_config" and
// "app_releases", as the service answers it for {p_platform, p_build,
// p_version}:
// - every "app_config" row {key, value, platform} whose platform is null or
//   the asked one gives config[key] = value, except the keys "maintenance"
//   and "announcement", whose value (an object, or null for none) becomes
//   the reply's member of that name;
// - the "app_releases" row of the platform {platform, latest_version,
//   latest_build, min_build, store_url, release_notes} gives "update": the
//   status is "required" below min_build, "optional" below latest_build and
//   "none" otherwise (also when the build is not known).
void defineRuntimeConfigProcedure(BackendStandin& standin);

// The reply the procedure gives for the tables as they are.
json::object runtimeConfigReply(const BackendStandin& standin, const QString& platform, std::optional<qint64> build);

} // namespace tavelin::testing
