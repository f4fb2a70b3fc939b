/*
 * Asks for a deletion code, deletes the account with it and then signs out, publishing each stage
 * as state. sendCode may retry once, while resendCode makes a single request and ends on the code
 * step whatever comes back. The coroutines copy the shared pointers they need into locals and
 * watch the controller through a QPointer, so work under way can go on after it is destroyed, but
 * nothing is published then. The announcer has to be set before confirmDeletion starts, as it is
 * copied there.
 */
#include "app/useraccount/delete_account_controller.h"

#include "app/users/session/auth_failure_keys.h"

#include <QPointer>

namespace tavelin {

using Status = DeleteAccountStatus;

namespace {

QString failureText(const VoidResult& result) { return result.errorMessage().isEmpty() ? authkeys::generic : result.errorMessage(); }

const std::optional<QString> kNoError;

} // namespace

DeleteAccountController::DeleteAccountController(UseCases useCases, std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : StateHolder<DeleteAccountState>(DeleteAccountState{}, parent), useCases_(std::move(useCases)), scheduler_(std::move(scheduler))
{
}

QCoro::Task<> DeleteAccountController::loadEmail()
{
    QPointer<DeleteAccountController> self(this);
    auto getCurrentUser = useCases_.getCurrentUser;
    auto reading = getCurrentUser->call();
    const Result<std::optional<AppUser>> result = co_await std::move(reading);
    if (!self) co_return;
    const std::optional<AppUser> user = result.isSuccess() ? *result.value() : std::nullopt;
    publish({.email = user ? user->email : QString()});
}

QCoro::Task<> DeleteAccountController::sendCode()
{
    QPointer<DeleteAccountController> self(this);
    auto request = useCases_.requestCode;
    // Copied because the pause and the second request run before self is checked.
    auto scheduler = scheduler_;
    publish({.status = Status::sendingCode, .errorText = kNoError});
    auto requesting = request->call();
    VoidResult result = co_await std::move(requesting);
    // Any failure but a rate limit waits 600 ms and is asked once more, so at most two requests go
    // out. A rate limit on the second one is handled below like one on the first.
    if (!result.isSuccess() && result.errorMessage() != authkeys::rateLimited) {
        DelayAwaitable pause(*scheduler, kRetryDelay);
        co_await pause;
        auto retrying = request->call();
        result = co_await std::move(retrying);
    }
    if (!self) co_return;
    if (result.isSuccess()) {
        publish({.status = Status::awaitingCode, .codeSent = true, .errorText = kNoError});
    } else if (result.errorMessage() == authkeys::rateLimited) {
        // A code went out a moment ago: it is the one to type.
        publish({.status = Status::awaitingCode, .codeSent = true, .errorText = authkeys::rateLimited});
    } else {
        publish({.status = Status::error, .errorText = failureText(result)});
    }
}

QCoro::Task<> DeleteAccountController::resendCode()
{
    QPointer<DeleteAccountController> self(this);
    auto request = useCases_.requestCode;
    publish({.status = Status::sendingCode, .errorText = kNoError});
    auto requesting = request->call();
    const VoidResult result = co_await std::move(requesting);
    if (!self) co_return;
    // A failed resend differs from a successful one only in the error text; the status and
    // codeSent are the same.
    publish({.status = Status::awaitingCode, .codeSent = true,
        .errorText = result.isSuccess() ? std::nullopt : std::optional<QString>(failureText(result))});
}

QCoro::Task<> DeleteAccountController::confirmDeletion(QString code)
{
    QPointer<DeleteAccountController> self(this);
    auto deleteOwnAccount = useCases_.deleteOwnAccount;
    auto signOut = useCases_.signOut;
    auto announce = announcer_;
    publish({.status = Status::deleting, .errorText = kNoError});
    // Each call is made before its co_await: arguments built inside a co_await do not survive it here.
    auto deleting = deleteOwnAccount->call(DeleteOwnAccountParams{code});
    const VoidResult deleted = co_await std::move(deleting);
    if (deleted.isSuccess()) {
        // The account is gone: that is told before the sign-out, and the
        // sign-out runs to its end also when the page went.
        if (announce) announce();
        auto signingOut = signOut->call();
        (void)co_await std::move(signingOut);
        // The result of the sign-out is dropped: the account is already deleted, so success is
        // published either way.
        if (self) publish({.status = Status::success});
        co_return;
    }
    if (!self) co_return;
    // A wrong code has its own status and no text, so the page can choose the message by the
    // status alone.
    if (deleted.errorMessage() == authkeys::invalidResetCode) {
        publish({.status = Status::invalidCode, .errorText = kNoError});
    } else {
        publish({.status = Status::error, .errorText = failureText(deleted)});
    }
}

} // namespace tavelin
