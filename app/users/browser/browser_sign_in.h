#pragma once

#include "app/core/app_logger.h"
#include "app/core/errors.h"
#include "app/core/scheduler.h"
#include "app/users/browser/loopback_callback_server.h"
#include "platform/backend/backend_client.h"
#include "platform/system/url_launcher.h"

#include <QCoroTask>

#include <memory>

namespace tavelin {

// The browser came back with an error, or the server stopped before it came back.
class LoopbackRedirectException : public AppError {
public:
    explicit LoopbackRedirectException(const QString& message)
        : AppError(QStringLiteral("LoopbackRedirectException: ") + message), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The browser sign-in could not start: no free port, or no browser took the address.
class BrowserSignInStartException : public AppError {
public:
    explicit BrowserSignInStartException(const QString& message) : AppError(message), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The authorisation code the browser brought back, and its request, whose
// answer waits until the code has been exchanged.
struct CallbackCode {
    QString code;
    LoopbackRequest request;
};

// Takes the server's requests one after another until one is the callback:
// a GET on "/" that carries "code" or "error" and the sign-in's own
// "state". Anything else (a favicon, a probe, a page that does not know the
// state) is refused and the wait goes on. A code is returned with its
// request unanswered; an error is answered with the failure page and raised
// as LoopbackRedirectException, as is the server closing first.
QCoro::Task<CallbackCode> awaitCallbackCode(LoopbackCallbackServer& server, QString expectedState);

// Answers with the result page: "You're signed in" on success, else "Sign-in
// didn't finish" with the message (trimmed) or a general one.
void respondResultPage(LoopbackCallbackServer& server, const LoopbackRequest& request, const QString& message, bool success);

// Sign-in with a provider in the user's own browser: a one-shot server on
// the loopback, the provider's sign-in address with that server as the
// redirect (PKCE S256, and a random state the callback must carry), a wait
// of at most kCallbackWait for the browser to come back, and the code
// exchange. The browser's page is answered only once the exchange is over,
// so it never shows success for a sign-in that then failed. The server is
// closed before the flow returns or raises.
class BrowserSignIn {
public:
    static constexpr Milliseconds kCallbackWait{180000};

    BrowserSignIn(std::shared_ptr<BackendClient> client, std::shared_ptr<UrlLauncher> launcher, std::shared_ptr<Scheduler> scheduler,
        QList<quint16> ports = loopbackCandidatePorts());

    // The exchange's reply, which always holds a session. Raises
    // BrowserSignInStartException, LoopbackRedirectException,
    // BackendTimeoutError (no callback in time) or the client's errors.
    QCoro::Task<AuthResponse> signInWithBrowser(QString provider);

private:
    std::shared_ptr<BackendClient> client_;
    std::shared_ptr<UrlLauncher> launcher_;
    std::shared_ptr<Scheduler> scheduler_;
    QList<quint16> ports_;
};

} // namespace tavelin
