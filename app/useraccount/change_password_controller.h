#pragma once

#include "app/core/state_holder.h"
#include "app/useraccount/change_password_state.h"
#include "app/users/session/auth_use_cases.h"

#include <memory>
#include <optional>

namespace tavelin {

// The state holder of setting or changing the signed-in user's password:
// the new password is typed twice, a code is mailed to the user's own
// address, and the code with the password sets it. The new password is kept
// only here, between the mail and the code, and never published. It guards
// nothing against overlapping calls; the views do (isBusy).
class ChangePasswordController : public StateHolder<ChangePasswordState> {
    Q_OBJECT
public:
    struct UseCases {
        std::shared_ptr<GetCurrentUser> getCurrentUser;
        std::shared_ptr<SendPasswordChangeCode> sendCode;
        std::shared_ptr<UpdatePassword> updatePassword;
    };

    static inline const QString kSendCodeFailed = QStringLiteral("send_code_failed");
    static inline const QString kUpdateFailed = QStringLiteral("Failed to update password");

    explicit ChangePasswordController(UseCases useCases, QObject* parent = nullptr);

    // Reads the user's address and whether a password exists.
    QCoro::Task<> load();
    // Keeps the password and has the code mailed.
    QCoro::Task<> sendCode(QString newPassword);
    // Mails a new code; nothing without a kept password.
    QCoro::Task<> resendCode();
    // Sets the kept password with the code (trimmed); nothing but idle
    // without a kept password.
    QCoro::Task<> verifyAndUpdate(QString code);

private:
    void publish(const ChangePasswordState::Changes& changes) { emitIfOpen(*this, state().copyWith(changes)); }
    // Sends to the state's address; the state after it.
    QCoro::Task<> mailCode(bool markSent);

    UseCases useCases_;
    std::optional<QString> pendingPassword_;
};

} // namespace tavelin
