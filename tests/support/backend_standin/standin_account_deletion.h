#pragma once

#include "tests/support/backend_standin/backend_standin.h"

namespace tavelin::testing {

// The deletion of an account as the service keeps it, for the signed-in
// user only (401 otherwise):
// - the edge function "account-deletion-step-up": {"operation": "request"}
//   mails a six-digit code to the user's address, valid kDeletionCodeLifetime;
//   another request within kDeletionCodeInterval answers 429.
//   {"operation": "verify", "code"} answers {"proof"} for the user's latest
//   code, which is then used up; a wrong or expired code answers 403, and
//   after kDeletionCodeAttempts wrong ones the code is void: 429 until a new
//   one is requested. The proof is good once, for kStepUpProofLifetime.
// - the procedure "delete_own_account" {p_step_up_proof}: with the caller's
//   own unspent proof, deletes the user and every row of theirs in every
//   table; any other proof is refused with "42501" and nothing is deleted.
void defineAccountDeletionService(BackendStandin& standin);

inline constexpr std::int64_t kDeletionCodeLifetimeSeconds = 600;
inline constexpr std::int64_t kDeletionCodeIntervalSeconds = 60;
inline constexpr int kDeletionCodeAttempts = 5;
inline constexpr std::int64_t kStepUpProofLifetimeSeconds = 300;

} // namespace tavelin::testing
