#include "tests/support/backend_standin/standin_service.h"

#include "tests/support/backend_standin/standin_account_deletion.h"
#include "tests/support/backend_standin/standin_remote_play.h"
#include "tests/support/backend_standin/standin_runtime_config.h"
#include "tests/support/backend_standin/standin_schema.h"
#include "tests/support/backend_standin/standin_subtitles.h"
#include "tests/support/backend_standin/standin_tv_login.h"

namespace tavelin::testing {

void defineTavelinService(BackendStandin& standin)
{
    defineServiceTables(standin);
    defineAccountProcedures(standin);
    defineRuntimeConfigProcedure(standin);
    defineSubtitlesFunction(standin);
    defineRemotePlayService(standin);
    defineAccountDeletionService(standin);
    defineTvLoginService(standin);
}

bool startTavelinService(BackendStandin& standin)
{
    if (!standin.start()) return false;
    defineTavelinService(standin);
    return true;
}

} // namespace tavelin::testing
