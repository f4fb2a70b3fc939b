/*
 * Holds the one flag that all callers share by reference.
 */
#include "app/users/guest/guest_migration_prompt_flag.h"

namespace tavelin {

ObservableFlag& guestMigrationPromptActive()
{
    // Made on the first call and never deleted, so the reference stays valid even while other
    // statics are destroyed at exit.
    static ObservableFlag* flag = new ObservableFlag;
    return *flag;
}

} // namespace tavelin
