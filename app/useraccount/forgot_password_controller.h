#pragma once

#include "app/core/state_holder.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/useraccount/forgot_password_state.h"
#include "app/users/session/auth_use_cases.h"

#include <functional>
#include <memory>

namespace tavelin {

// The state holder of resetting a forgotten password from the sign-in
// screen: a recovery code is mailed to the address, and the code with a new
// password typed twice sets it (and signs the recovery session out). Every
// outcome of a reset is told to analytics as "deep_link_result" of type
// "recovery", before its state.
class ForgotPasswordController : public StateHolder<ForgotPasswordState> {
    Q_OBJECT
public:
    struct UseCases {
        std::shared_ptr<SendPasswordResetCode> sendCode;
        std::shared_ptr<ResetPasswordWithCode> resetPassword;
    };

    ForgotPasswordController(UseCases useCases, std::shared_ptr<AnalyticsService> analytics, QObject* parent = nullptr);

    // Mails a code to the trimmed address.
    QCoro::Task<> sendCode(QString email);
    // Mails a new code to the same address; nothing before an address was given.
    QCoro::Task<> resendCode();
    QCoro::Task<> resetPassword(QString code, QString newPassword);

    // Called once for each success, also when the holder is closed or gone
    // by then: the flow signs out, and a page that watches the sign-out may
    // close before the success state could reach it.
    void setSuccessAnnouncer(std::function<void()> announce) { announcer_ = std::move(announce); }

private:
    QCoro::Task<> mailCode(bool markSent);
    // "deep_link_result" of type "recovery" with the result text.
    static QCoro::Task<> logRecoveryResult(std::shared_ptr<AnalyticsService> analytics, QString result);

    UseCases useCases_;
    std::function<void()> announcer_;
    std::shared_ptr<AnalyticsService> analytics_;
};

} // namespace tavelin
