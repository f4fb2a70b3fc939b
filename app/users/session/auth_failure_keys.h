#pragma once

#include "platform/backend/backend_errors.h"

#include <QString>
#include <QStringList>

namespace tavelin {

// The failure texts of sign-in that the screens turn into messages; every
// other failure text reaches them as it is.
namespace authkeys {
inline const QString emailNotConfirmed = QStringLiteral("auth.email_not_confirmed");
inline const QString invalidCredentials = QStringLiteral("auth.invalid_credentials");
inline const QString emailAlreadyRegistered = QStringLiteral("auth.email_already_registered");
inline const QString weakPassword = QStringLiteral("auth.weak_password");
inline const QString invalidEmail = QStringLiteral("auth.invalid_email");
inline const QString rateLimited = QStringLiteral("auth.rate_limited");
inline const QString network = QStringLiteral("auth.network");
inline const QString generic = QStringLiteral("auth.generic");
inline const QString invalidResetCode = QStringLiteral("auth.invalid_reset_code");
inline const QString cancelled = QStringLiteral("auth.cancelled");

// All of the above.
const QStringList& all();
} // namespace authkeys

// The failure key of an error of the auth service, by its code and status.
QString mapAuthError(const AuthError& error);

} // namespace tavelin
