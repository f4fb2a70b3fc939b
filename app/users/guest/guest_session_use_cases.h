/*
 * Turns operations of the guest-session repository into use cases without a hand-written body for
 * each. A member-function pointer passed as template argument fixes at compile time which
 * repository method a class runs, and V is the value its Result carries. The final classes below
 * add only a distinct type and the inherited constructor, so a further operation needs just one
 * more such class.
 */
#pragma once

#include "app/core/use_case.h"
#include "app/users/guest/guest_session_repository.h"

#include <memory>

namespace tavelin {

// A use case that runs one guest-session operation of the repository.
template <class V, QCoro::Task<Result<V>> (GuestSessionRepository::*Operation)()>
class GuestSessionUseCase : public UseCase<NoParams, V> {
public:
    GuestSessionUseCase(std::shared_ptr<GuestSessionRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase<NoParams, V>(std::move(logger)), repository_(std::move(repository)) {}

protected:
    // The pointer is applied to the dereferenced repository because shared_ptr has no ->*
    // operator. The repository's task is returned as it is.
    QCoro::Task<Result<V>> execute(std::optional<NoParams>) override { return ((*repository_).*Operation)(); }

private:
    std::shared_ptr<GuestSessionRepository> repository_;
};

// Classes rather than aliases, so that each logs under its own name.
class StartGuestSession final : public GuestSessionUseCase<void, &GuestSessionRepository::startGuestSession> {
    using GuestSessionUseCase::GuestSessionUseCase;
};
class EndGuestSession final : public GuestSessionUseCase<void, &GuestSessionRepository::endGuestSession> {
    using GuestSessionUseCase::GuestSessionUseCase;
};
class DiscardGuestData final : public GuestSessionUseCase<void, &GuestSessionRepository::discardGuestData> {
    using GuestSessionUseCase::GuestSessionUseCase;
};
class HasGuestData final : public GuestSessionUseCase<bool, &GuestSessionRepository::hasGuestData> {
    using GuestSessionUseCase::GuestSessionUseCase;
};
class IsGuestSession final : public GuestSessionUseCase<bool, &GuestSessionRepository::isGuestSession> {
    using GuestSessionUseCase::GuestSessionUseCase;
};

} // namespace tavelin
