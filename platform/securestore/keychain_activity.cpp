/*
 * Counts keychain calls through scoped objects sharing one process-wide counter: two overlapping
 * calls take it from 0 to 1, 2, 1 and 0, signalling each change.
 */
#include "platform/securestore/keychain_activity.h"

namespace tavelin {

KeychainActivity& KeychainActivity::instance()
{
    static KeychainActivity activity;
    return activity;
}

KeychainActivity::Call::Call()
{
    KeychainActivity& activity = instance();
    ++activity.waiting_;
    Q_EMIT activity.changed();
}

KeychainActivity::Call::~Call()
{
    KeychainActivity& activity = instance();
    --activity.waiting_;
    Q_EMIT activity.changed();
}

} // namespace tavelin
