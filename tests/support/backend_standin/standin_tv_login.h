#pragma once

#include "tests/support/backend_standin/backend_standin.h"

#include <QString>

#include <chrono>
#include <optional>

namespace tavelin::testing {

// TV sign-in as the service keeps it, in the table "tv_login_requests",
// which only the service reads and writes:
// - tv_login_start {}: what a TV app calls, signed in or not, to get its
//   codes: {"device_code" (the TV's secret), "user_code" ("XXXX-XXXX"),
//   "qr_uri" ("tavelin://tv-login?code=…"), "expires_at"}, pending for
//   kTvLoginLifetime;
// - tv_login_poll {p_device_code}: {"status"} of the TV's request, or
//   "not_found"; an approved request is claimed by this poll (the TV is in);
// - tv_login_approve {p_user_code}: a signed-in user lets a pending request
//   in: "approved"; an expired one: "expired"; one already decided answers
//   its status; an unknown code "not_found";
// - tv_login_deny {p_user_code}: the same, a pending request becoming "denied".
// The last two refuse a call without a session with "42501".
void defineTvLoginService(BackendStandin& standin);

inline constexpr std::chrono::seconds kTvLoginLifetime{600};

struct StandinTvLoginRequest {
    QString deviceCode;
    QString userCode;
};

// A TV asking to be signed in, as tv_login_start does, living `lifetime`.
StandinTvLoginRequest createTvLoginRequest(BackendStandin& standin, std::chrono::seconds lifetime = kTvLoginLifetime);
// The request's row as the service holds it, by its user code.
std::optional<json::object> tvLoginRequestRow(const BackendStandin& standin, const QString& userCode);

} // namespace tavelin::testing
