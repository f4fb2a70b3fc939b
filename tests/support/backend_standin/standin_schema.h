#pragma once

#include "tests/support/backend_standin/backend_standin.h"

namespace tavelin::testing {

// Parts of the service that defineTavelinService (standin_service.h) puts
// together; worlds define the whole service with that.

// The tables of the Tavelin service with their keys and row rules: each
// user's rows are theirs alone; configuration tables are readable by all.
void defineServiceTables(BackendStandin& standin);

// The account procedures over the table "accounts", as the service runs
// them for the signed-in user: get_my_accounts (the user's rows, oldest
// first), create_account (a new row with the service's own id) and
// update_account (the changed row, as a list of one; none when the id is
// not the user's).
void defineAccountProcedures(BackendStandin& standin);

} // namespace tavelin::testing
