/*
 * Supplies controllable session answers and account data for the start-up route decision. Each
 * question is counted, waits for the hold if there is one, and then returns the result stored at
 * that moment.
 */
#pragma once

#include "app/core/completion.h"
#include "app/root/initial_route.h"

#include <memory>

namespace tavelin::testing {

// Answers as a test sets it; while `hold` is set, both answers wait for it.
class FakeSessionStatus final : public SessionStatusSource {
public:
    QCoro::Task<Result<bool>> checkSignedIn() override
    {
        // Counted before the wait, so a test also sees a question that is still held.
        ++asked;
        co_await waitIfHeld();
        co_return signedIn;
    }
    QCoro::Task<Result<bool>> isGuestSession() override
    {
        ++asked;
        co_await waitIfHeld();
        co_return guest;
    }

    Result<bool> signedIn = Result<bool>::success(false);
    Result<bool> guest = Result<bool>::success(false);
    std::shared_ptr<Completion> hold;
    int asked = 0;

private:
    QCoro::Task<> waitIfHeld()
    {
        if (!hold) co_return;
        auto waiter = Completion::waitFor(hold);
        co_await waiter;
    }
};

// The accounts an account list loader gives.
inline AccountListLoader accountsWith(std::shared_ptr<Result<std::vector<ProviderAccount>>> accounts)
{
    // The list is read at each call through the shared pointer, so a test can replace it after
    // handing out the loader.
    return [accounts]() -> QCoro::Task<Result<std::vector<ProviderAccount>>> { co_return *accounts; };
}

inline ProviderAccount accountUsed(bool used)
{
    const Instant created = Instant::fromUtcFields(2026, 1, 1).value();
    // A time 60 seconds after creation marks the account as used; nullopt leaves it never used.
    return ProviderAccount(QStringLiteral("a"), QStringLiteral("A"), ProviderEndpoint(), created,
        used ? std::optional<Instant>(created.addSeconds(60)) : std::nullopt);
}

} // namespace tavelin::testing
