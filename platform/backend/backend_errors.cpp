/*
 * Builds the texts of the service's errors. The constructors put the given parts into one line for
 * AppError and keep the fields callers branch on, so that nobody has to parse the text.
 */
#include "platform/backend/backend_errors.h"

#include <utility>

namespace tavelin {

AuthError::AuthError(const QString& message, const QString& status, const QString& code)
    : AppError(QStringLiteral("AuthException(message: ") + message + QStringLiteral(", statusCode: ") + status
          + QStringLiteral(", code: ") + code + u')'),
      message_(message), status_(status), code_(code)
{
}

// Raised on this side without a request, so the status and code are fixed values, not read from a
// reply.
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

// Looks the status up in a fixed table: 502 gives "HTTP 502 Bad Gateway", while a status without
// an entry, such as 418, gives just "HTTP 418".
QString httpStatusSummary(int status)
{
    static const std::pair<int, const char*> kReasons[] = {
        {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"},
        {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {407, "Proxy Authentication Required"}, {408, "Request Timeout"},
        {409, "Conflict"}, {410, "Gone"}, {413, "Payload Too Large"}, {415, "Unsupported Media Type"}, {422, "Unprocessable Entity"},
        {429, "Too Many Requests"}, {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {511, "Network Authentication Required"},
    };
    QString text = QStringLiteral("HTTP ") + QString::number(status);
    for (const auto& [code, reason] : kReasons) {
        if (code == status) return text + u' ' + QLatin1String(reason);
    }
    return text;
}

// Only the status stays readable on its own; the message lives on inside the composed text.
FunctionError::FunctionError(int status, const QString& message)
    : AppError(QStringLiteral("FunctionException(status: ") + QString::number(status) + QStringLiteral(", details: ") + message + u')'),
      status_(status)
{
}

} // namespace tavelin
