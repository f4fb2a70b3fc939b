#pragma once

#include "app/core/scheduler.h"
#include "app/core/state_holder.h"
#include "app/useraccount/delete_account_state.h"
#include "app/users/session/auth_use_cases.h"

#include <functional>
#include <memory>

namespace tavelin {

// The state holder of deleting the user's Tavelin account: a code is mailed
// to the user's address, the code deletes the account (and what this
// machine keeps of the user), and then the user is signed out. Once the code
// step is reached, no failure leaves it.
class DeleteAccountController : public StateHolder<DeleteAccountState> {
    Q_OBJECT
public:
    struct UseCases {
        std::shared_ptr<GetCurrentUser> getCurrentUser;
        std::shared_ptr<RequestAccountDeletionCode> requestCode;
        std::shared_ptr<DeleteOwnAccount> deleteOwnAccount;
        std::shared_ptr<SignOut> signOut;
    };

    // A first request that fails for another reason than a rate limit is
    // made once more after this pause.
    static constexpr Milliseconds kRetryDelay{600};

    DeleteAccountController(UseCases useCases, std::shared_ptr<Scheduler> scheduler, QObject* parent = nullptr);

    QCoro::Task<> loadEmail();
    QCoro::Task<> sendCode();
    // One request, no retry; always back on the code step.
    QCoro::Task<> resendCode();
    QCoro::Task<> confirmDeletion(QString code);

    // Called once for each success, also when the holder is closed or gone
    // by then: the flow signs out, and a page that watches the sign-out may
    // close before the success state could reach it.
    void setSuccessAnnouncer(std::function<void()> announce) { announcer_ = std::move(announce); }

private:
    void publish(const DeleteAccountState::Changes& changes) { emitIfOpen(*this, state().copyWith(changes)); }

    UseCases useCases_;
    std::function<void()> announcer_;
    std::shared_ptr<Scheduler> scheduler_;
};

} // namespace tavelin
