/*
 * Maps a failure text of the deletion to a message key by exact comparison; a text that matches
 * neither known key gets the send-code message.
 */
#include "app/useraccount/delete_account_state.h"

#include "app/core/message_key.h"
#include "app/users/session/auth_failure_keys.h"

namespace tavelin {

QString deletionErrorKey(const QString& failureText)
{
    if (failureText == authkeys::rateLimited) return messageKey(u"error_delete_account_code_already_sent");
    if (failureText == authkeys::network) return messageKey(u"auth_error_network");
    return messageKey(u"error_send_verification_code");
}

} // namespace tavelin
