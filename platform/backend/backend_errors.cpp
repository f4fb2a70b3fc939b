#include "platform/backend/backend_errors.h"

namespace tavelin {

AuthError::AuthError(const QString& message, const QString& status, const QString& code)
    : AppError(QStringLiteral("AuthException(message: ") + message + QStringLiteral(", statusCode: ") + status
          + QStringLiteral(", code: ") + code + u')'),
      message_(message), status_(status), code_(code)
{
}

AuthSessionMissingError::AuthSessionMissingError()
    : AuthError(QStringLiteral("Auth session missing!"), QStringLiteral("400"), QStringLiteral("session_missing"))
{
}

PostgrestError::PostgrestError(int httpStatus, const QString& code, const QString& message, const QString& details, const QString& hint)
    : AppError(QStringLiteral("PostgrestException(message: ") + message + QStringLiteral(", code: ") + code
          + QStringLiteral(", details: ") + details + QStringLiteral(", hint: ") + hint + u')'),
      httpStatus_(httpStatus), code_(code), message_(message), details_(details), hint_(hint)
{
}

FunctionError::FunctionError(int status, const QString& message)
    : AppError(QStringLiteral("FunctionException(status: ") + QString::number(status) + QStringLiteral(", details: ") + message + u')'),
      status_(status)
{
}

} // namespace tavelin
