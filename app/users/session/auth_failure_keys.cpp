/*
 * Reduces errors of the auth service to a fixed set of failure keys, with generic as the answer
 * when no row fits.
 */
#include "app/users/session/auth_failure_keys.h"

namespace tavelin {

const QStringList& authkeys::all()
{
    // Built on the first call, then shared. mapAuthError does not produce the last two keys.
    static const QStringList keys{emailNotConfirmed, invalidCredentials, emailAlreadyRegistered, weakPassword, invalidEmail, rateLimited,
        network, generic, invalidResetCode, cancelled};
    return keys;
}

QString mapAuthError(const AuthError& error)
{
    // The first row that matches wins: a code the service names beats the status.
    const QString& code = error.code();
    if (code == u"email_not_confirmed") return authkeys::emailNotConfirmed;
    if (code == u"invalid_credentials") return authkeys::invalidCredentials;
    if (code == u"email_exists" || code == u"user_already_exists") return authkeys::emailAlreadyRegistered;
    if (code == u"weak_password") return authkeys::weakPassword;
    if (code == u"email_address_invalid") return authkeys::invalidEmail;
    // A "weak_password" error with status 429 has already returned weakPassword above; only codes
    // not named there get this far.
    if (error.status() == u"429" || code.contains(QStringLiteral("rate_limit"))) return authkeys::rateLimited;
    // This tests the object's dynamic type, so a copy sliced to AuthError would end as generic.
    if (dynamic_cast<const AuthRetryableFetchError*>(&error)) return authkeys::network;
    return authkeys::generic;
}

} // namespace tavelin
