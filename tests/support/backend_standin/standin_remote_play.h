#pragma once

#include "tests/support/backend_standin/backend_standin.h"

namespace tavelin::testing {

// Remote play as the service keeps it, for the signed-in user only: the
// table "remote_play_devices" of the user's TVs, "remote_play_commands" and
// "device_online_events", and the procedures over them:
// - register_tv_device {p_device_id, p_os}: what a TV app calls when it
//   starts or comes online: the device becomes (or stays) a TV of the user,
//   seen now, and an online event is written;
// - list_playback_targets: the user's TVs, oldest first, as
//   [{device_id, last_seen_at, os}];
// - send_remote_play {p_source_device_id, p_target_device_id, p_payload}:
//   {"status"} "disabled" while the configuration's "remote_play_enabled"
//   is false; "invalid" for a payload without its type, account and stream,
//   or over kMaxPayloadBytes; "no_target" for a device that is not a TV of
//   the user; "invalid_account" for an account id that is not one of the
//   user's; "rate_limited" after kSendsPerMinute sends within a minute;
//   else {"status": "sent", "id"}, the earlier commands to that TV that are
//   still pending or received being superseded;
// - claim_remote_play {p_device_id, p_id?}: the given command, or the newest
//   pending one, addressed to the caller's TV: {"status": "claimed", "id",
//   "payload", "age_ms"}, the command now received; "expired" for a command
//   older than kCommandLifetime (it expires); "none" when there is nothing;
// - ack_remote_play {p_device_id, p_id, p_status, p_reason?}: a received
//   command of the caller's TV becomes started or failed (with the reason):
//   {"status": "ok"}, else {"status": "not_found"}.
// Times are written with six digits of fraction and never twice the same,
// so their texts sort as the times do.
void defineRemotePlayService(BackendStandin& standin);

inline constexpr int kMaxPayloadBytes = 4096;
inline constexpr int kSendsPerMinute = 10;
inline constexpr std::int64_t kCommandLifetimeMs = 60000;

} // namespace tavelin::testing
