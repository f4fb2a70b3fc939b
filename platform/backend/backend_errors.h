#pragma once

#include "app/core/errors.h"

#include <QString>

namespace tavelin {

// The authentication error family: every failure of the auth service carries
// the service's message, the HTTP status as text ("0" when the request never
// got an answer) and the service's error code ("" when it gave none).
class AuthError : public AppError {
public:
    AuthError(const QString& message, const QString& status, const QString& code);
    const QString& message() const { return message_; }
    const QString& status() const { return status_; }
    const QString& code() const { return code_; }

private:
    QString message_;
    QString status_;
    QString code_;
};

// The auth service itself answered with an error: an error status and its
// JSON error body.
class AuthApiError : public AuthError {
public:
    using AuthError::AuthError;
};

// The request did not reach the service, the service was not able to answer
// (5xx), or something else answered in its place (a captive portal's page, a
// proxy's refusal: any reply that is not the auth service's JSON); trying
// again later may work.
class AuthRetryableFetchError : public AuthError {
public:
    using AuthError::AuthError;
};

// There is no session, or the session has no refresh token.
class AuthSessionMissingError : public AuthError {
public:
    AuthSessionMissingError();
};

// A success status whose reply is not what the service sends (a page where
// JSON was due, say). Its text gives the status and what came, never the body.
class BackendReplyError : public AppError {
public:
    using AppError::AppError;
};

// "HTTP 502 Bad Gateway": the status and its short reason, the one way error
// texts name a reply that carries no readable error of the service (a page
// body never goes into a message).
QString httpStatusSummary(int status);

// A request ran past its time limit.
class BackendTimeoutError : public AppError {
public:
    using AppError::AppError;
};

// A table or procedure request that did not reach the service.
class BackendNetworkError : public AppError {
public:
    using AppError::AppError;
};

// An error reply of the table and procedure interface, in its JSON form.
// `code` is the SQL state ("42501" for a refused row rule) or the interface's
// own code ("PGRST116" for a single-row read that found none or several).
class PostgrestError : public AppError {
public:
    PostgrestError(int httpStatus, const QString& code, const QString& message, const QString& details, const QString& hint);
    int httpStatus() const { return httpStatus_; }
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    const QString& details() const { return details_; }
    const QString& hint() const { return hint_; }

private:
    int httpStatus_;
    QString code_;
    QString message_;
    QString details_;
    QString hint_;
};

// A failed edge-function call: the HTTP status of its reply, 0 when there was
// no reply at all (network trouble, time-out).
class FunctionError : public AppError {
public:
    FunctionError(int status, const QString& message);
    int status() const { return status_; }

private:
    int status_;
};

} // namespace tavelin
