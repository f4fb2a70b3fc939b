/*
 * Carries one browser sign-in from the open port to the session. signInWithBrowser starts the
 * local server, puts a fresh state into the redirect, opens the browser and waits under a time
 * limit for awaitCallbackCode. That loop refuses requests that are not the callback and returns
 * the code with its request still open. The code exchange then decides which page
 * respondResultPage sends. The order matters: the server must listen before the browser opens, and
 * the page must be sent before the server closes.
 */
#include "app/users/browser/browser_sign_in.h"

#include "app/users/browser/sign_in_result_page.h"
#include "app/users/session/time_limit.h"

#include <QStringList>
#include <QUrl>

#include <openssl/rand.h>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("BrowserSignIn");

// A fresh random value that only this sign-in's callback can carry.
QString newState()
{
    // 24 bytes give exactly 32 base64url characters, so there is no padding, and none of them
    // needs escaping in a query.
    QByteArray bytes(24, Qt::Uninitialized);
    // RAND_bytes returns 1 only on success. On any other result the uninitialised bytes must not
    // be used as a state, so the sign-in ends here.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1) {
        throw BrowserSignInStartException(QStringLiteral("No secure random bytes for the sign in."));
    }
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString nonEmpty(const std::optional<QString>& value) { return value.value_or(QString()); }

} // namespace

void respondResultPage(LoopbackCallbackServer& server, const LoopbackRequest& request, const QString& message, bool success)
{
    QString text = message.trimmed();
    if (success) {
        text = QStringLiteral("You can close this tab and head back to Tavelin.");
    } else if (text.isEmpty()) {
        text = QStringLiteral("Something interrupted the sign-in. Return to the app and try again.");
    }
    const QString title = success ? QStringLiteral("You're signed in") : QStringLiteral("Sign-in didn't finish");
    // A failed sign-in also gets status 200, as the page itself tells the outcome. "no-store"
    // keeps the browser from showing a stored result for a later sign-in.
    server.respond(request, 200, "text/html; charset=utf-8", buildSignInResultPage(title, success, text).toUtf8(), {{"cache-control", "no-store"}});
}

// expectedState is taken by value because the coroutine still compares it after waits, when a
// caller's temporary could be gone.
QCoro::Task<CallbackCode> awaitCallbackCode(LoopbackCallbackServer& server, QString expectedState)
{
    for (;;) {
        std::optional<LoopbackRequest> request = co_await server.nextRequest();
        if (!request) throw LoopbackRedirectException(QStringLiteral("The sign in window closed before finishing."));
        const std::optional<QString> code = request->parameter(QStringLiteral("code"));
        const std::optional<QString> error = request->parameter(QStringLiteral("error"));
        // An empty "code" counts as missing, while "error" counts even when empty: "/?code=" gets
        // 404, but "/?error=" goes on to the state check.
        const bool hasCode = code && !code->isEmpty();
        if (request->method != "GET" || request->path != u"/" || (!hasCode && !error)) {
            server.respond(*request, 404, {}, {});
            continue;
        }
        // This comes before the code or the error is acted on, so a request without the state can
        // neither finish nor fail the sign-in. A missing parameter is none, which is unequal to
        // every string.
        if (request->parameter(QStringLiteral("state")) != expectedState) {
            // Not the browser of this sign-in: another page on this machine
            // must not be able to end it.
            AppLogger().logError(QStringLiteral("Ignored a sign in callback without this sign in's state"), kTag);
            server.respond(*request, 400, {}, {});
            continue;
        }
        // A code wins over an error sent beside it.
        if (hasCode) co_return CallbackCode{*code, std::move(*request)};
        // The description is preferred, then the error's own name. If both are empty, the page and
        // the exception each use their own general text.
        QString message = nonEmpty(request->parameter(QStringLiteral("error_description")));
        if (message.isEmpty()) message = nonEmpty(error);
        respondResultPage(server, *request, message, false);
        throw LoopbackRedirectException(message.isEmpty() ? QStringLiteral("Sign in was cancelled.") : message);
    }
}

BrowserSignIn::BrowserSignIn(std::shared_ptr<BackendClient> client, std::shared_ptr<UrlLauncher> launcher, std::shared_ptr<Scheduler> scheduler,
    QList<quint16> ports)
    : client_(std::move(client)), launcher_(std::move(launcher)), scheduler_(std::move(scheduler)), ports_(std::move(ports))
{
}

QCoro::Task<AuthResponse> BrowserSignIn::signInWithBrowser(QString provider)
{
    // Closed when it goes out of scope, whatever ends the flow.
    std::unique_ptr<LoopbackCallbackServer> server = bindLoopbackServer(scheduler_, ports_);
    if (!server) {
        QStringList tried;
        for (const quint16 port : ports_) tried.append(QString::number(port));
        throw BrowserSignInStartException(QStringLiteral("Could not open a local port for the sign in redirect. Tried ") + tried.join(QStringLiteral(", "))
            + u'.');
    }
    const QString state = newState();
    // The redirect has no path, so the browser asks for "/", the one path awaitCallbackCode
    // accepts.
    const QString redirect = server->redirectUrl() + QStringLiteral("?state=") + state;
    const QString address = client_->auth().providerSignInUrl(provider, redirect);
    // StrictMode makes a malformed address an invalid QUrl instead of quietly repairing it.
    const bool opened = co_await launcher_->launchExternal(QUrl(address, QUrl::StrictMode));
    if (!opened) throw BrowserSignInStartException(QStringLiteral("Could not open the browser for sign in."));

    auto waiting = awaitCallbackCode(*server, state);
    auto limited = withTimeLimit(std::move(waiting), scheduler_, kCallbackWait, QStringLiteral("The sign in"));
    CallbackCode callback = co_await std::move(limited);

    AuthResponse response;
    // The failure is kept rather than raised at once: the browser's request is still open, so it
    // must be answered and the server closed first.
    std::exception_ptr failure;
    try {
        response = co_await client_->auth().exchangeCodeForSession(callback.code);
        // A reply without a session is turned into an error here, so it takes the failure path and
        // callers can rely on a session.
        if (!response.session) {
            throw AuthApiError(QStringLiteral("No session returned"), QStringLiteral("200"), QStringLiteral("unexpected_reply"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The empty message selects the general failure text; the exchange's own error goes to the
    // caller, not to the browser.
    respondResultPage(*server, callback.request, QString(), !failure);
    server->close();
    if (failure) std::rethrow_exception(failure);
    co_return response;
}

} // namespace tavelin
