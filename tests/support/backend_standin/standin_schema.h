#pragma once

#include "tests/support/backend_standin/backend_standin.h"

namespace tavelin::testing {

// The tables of the Tavelin service with their keys and row rules: each
// user's rows are theirs alone; configuration tables are readable by all.
void defineServiceTables(BackendStandin& standin);

} // namespace tavelin::testing
