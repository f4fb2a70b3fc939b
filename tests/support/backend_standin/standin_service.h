#pragma once

#include "tests/support/backend_standin/backend_standin.h"

namespace tavelin::testing {

// Everything the Tavelin service serves, as the stand-in serves it: its
// tables with their row rules (the accounts, the four user lists, support,
// configuration), the account procedures and the deletion of an account, the runtime configuration and the
// subtitles function. The stand-in program and every test world define the
// service with this one call, so a test talks to what the program talks to.
// A test may script more on top (failures, other replies), never less.
void defineTavelinService(BackendStandin& standin);

// Starts the stand-in on a free port of loopback with the whole service;
// false when it cannot listen.
bool startTavelinService(BackendStandin& standin);

} // namespace tavelin::testing
